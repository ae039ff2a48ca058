/*
 * Drives ConversionRun::Start through RecordingHooks. These supply the mode and output place, and
 * record each status, percent, processing and yield event and each error report as text. Tests
 * check the outcome Start returns, the exact event sequence, the files left on disk and the
 * reports with their location and line. ShrinkingRows lets a hook change the list while the run
 * yields, and sys::ScopedCalls swaps in a failing system call for one scope.
 */
#include "conversion_run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "error_locations.h"
#include "recording_hooks.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

using testing::Place;
using testing::ReadBytes;
using testing::RecordingHooks;
using testing::Report;
using testing::TempFolder;
using testing::WriteBytes;
using Events = std::vector<std::string>;

// A list whose rows can vanish while a run yields.
class ShrinkingRows : public FileRows {
  public:
    explicit ShrinkingRows(std::vector<std::string> paths) : rows_(std::move(paths)) {}
    std::size_t Count() const override { return rows_.Count(); }
    std::string PathAt(std::size_t row) const override { return rows_.PathAt(row); }
    // Swaps the whole list at once, so the run can be asked for a row that was there when it
    // started but no longer is.
    void Replace(std::vector<std::string> paths) { rows_ = VectorRows(std::move(paths)); }

  private:
    VectorRows rows_;
};

TEST(ConversionRun, ChecksTheListThenTheFolderBeforeAnythingElse) {
    TempFolder folder;
    struct Case {
        std::vector<std::string> rows;
        OutputPlace place;
        RunOutcome outcome;
    };
    // The first case pairs an empty list with a folder that does not exist and still gets
    // EmptyList, so the list is checked first. An empty folder text and a path naming a regular
    // file both count as a missing folder.
    const std::vector<Case> cases = {
        {{}, Place(OutputFolder::Chosen, "/nonexistent"), RunOutcome::EmptyList},
        {{folder / "a.vcf"},
         Place(OutputFolder::Chosen, folder / "missing"),
         RunOutcome::MissingFolder},
        {{folder / "a.vcf"}, Place(OutputFolder::Chosen, ""), RunOutcome::MissingFolder},
        {{folder / "a.vcf"},
         Place(OutputFolder::Chosen, folder / "a.vcf"),
         RunOutcome::MissingFolder},
        // Typed text is used as it is: a trailing space names another folder.
        {{folder / "a.vcf"},
         Place(OutputFolder::Chosen, folder.Path() + " "),
         RunOutcome::MissingFolder},
    };
    // The source exists before any run, so each MissingFolder outcome comes from the folder alone.
    WriteBytes(folder / "a.vcf", "FN:A\n");
    for (const Case& c : cases) {
        RecordingHooks recorder;
        recorder.place = c.place;
        ConversionRun run;
        EXPECT_EQ(run.Start(VectorRows(c.rows), recorder.Run()), c.outcome);
        // A refused start fires no hook at all: no converting status, no percent and no yield.
        EXPECT_EQ(recorder.events, Events{});
        EXPECT_FALSE(run.InProgress());
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "output.xml"));
}

TEST(ConversionRun, CombinedBesideTheFirstRowIgnoresTheFolderText) {
    TempFolder folder;
    WriteBytes(folder / "cards/a.vcf", "FN:A\n");
    WriteBytes(folder / "other/b.vcf", "FN:B\n");
    RecordingHooks recorder;
    // Beside the source, the folder text is never looked at, so text that names no folder does no
    // harm.
    recorder.place = Place(OutputFolder::BesideSource, "not a folder");
    ConversionRun run;
    EXPECT_EQ(
        run.Start(VectorRows({folder / "cards/a.vcf", folder / "other/b.vcf"}), recorder.Run()),
        RunOutcome::Finished);
    // Two rows give 50 then 100. Combined mode yields once per row and never before the first.
    EXPECT_EQ(recorder.events, (Events{"converting", "50", "Processing: a.vcf", "yield", "100",
                                       "Processing: b.vcf", "yield"}));
    EXPECT_EQ(ReadBytes(folder / "cards/output.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n<contact>\r\n\t<FN>B</FN>\r\n"
              "</contact>\r\n</xml>\r\n");
    // The combined target goes beside the first row only, even when later rows sit elsewhere.
    EXPECT_FALSE(std::filesystem::exists(folder / "other/output.xml"));
}

TEST(ConversionRun, PerFileShowsEachRowsShareAndName) {
    TempFolder folder;
    for (const char* name : {"a.vcf", "b.vcf", "c.vcf"}) {
        WriteBytes(folder / name, std::string("FN:") + name + "\n");
    }
    std::filesystem::create_directory(folder / "out");
    RecordingHooks recorder;
    recorder.mode = ConversionMode::PerFile;
    recorder.place = Place(OutputFolder::Chosen, folder / "out/");
    ConversionRun run;
    run.Start(VectorRows({folder / "a.vcf", folder / "b.vcf", folder / "c.vcf"}), recorder.Run());
    // Per-file mode also yields before the first row and several times within each. Three rows
    // show 33, 66 and 100, because 100/3 and 200/3 are cut down, not rounded.
    EXPECT_EQ(recorder.events,
              (Events{"converting", "yield", "33", "Processing: a.vcf", "yield", "yield", "yield",
                      "66", "Processing: b.vcf", "yield", "yield", "yield", "100",
                      "Processing: c.vcf", "yield", "yield"}));
    // The source held FN:b.vcf, so the name in the element is the file's own name.
    EXPECT_EQ(ReadBytes(folder / "out/b.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>b.vcf</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(ConversionRun, ASecondStartDuringARunDoesNothing) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    const VectorRows rows({folder / "a.vcf"});
    RecordingHooks recorder;
    recorder.mode = ConversionMode::PerFile;
    recorder.place = Place(OutputFolder::BesideSource);
    ConversionRun run;
    std::vector<RunOutcome> nested;
    const RunHooks hooks = recorder.Run();
    // Every yield of the outer run tries to start again with the same rows and hooks. Each attempt
    // must return AlreadyRunning without disturbing the run in progress.
    recorder.onYield = [&] { nested.push_back(run.Start(rows, hooks)); };
    EXPECT_EQ(run.Start(rows, hooks), RunOutcome::Finished);
    // A one-row per-file run yields three times, once before the row and twice within it, so there
    // are three nested attempts.
    EXPECT_EQ(nested, std::vector<RunOutcome>(3, RunOutcome::AlreadyRunning));
    EXPECT_FALSE(run.InProgress());
}

TEST(ConversionRun, FailuresAreReportedOnceEachAndTheRunStillEnds) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    std::filesystem::create_directory(folder / "dir.vcf");
    ShrinkingRows rows({folder / "dir.vcf", folder / "a.vcf", folder / "a.vcf"});
    RecordingHooks recorder;
    recorder.mode = ConversionMode::PerFile;
    recorder.place = Place(OutputFolder::BesideSource);
    int yields = 0;
    // The last row goes away while the run yields before the second file.
    recorder.onYield = [&] {
        if (++yields == 3) {
            rows.Replace({folder / "dir.vcf", folder / "a.vcf"});
        }
    };
    ConversionRun run;
    EXPECT_EQ(run.Start(rows, recorder.Run()), RunOutcome::Finished);
    // The directory row fails its read, and the second row converts normally. The third row, gone
    // once the list shrank to two, is still asked for and reported rather than converted.
    EXPECT_EQ(
        recorder.reports,
        (std::vector<std::string>{
            Report("Is a directory: " + folder / "dir.vcf", location::kConvertVCFFileToXML, 102),
            Report("Index out of bounds", location::kPushButton2Click, 122)}));
    EXPECT_FALSE(std::filesystem::exists(folder / "dir.xml"));
    // The vanished row yields no target made from an empty name.
    EXPECT_FALSE(std::filesystem::exists(folder / ".xml"));
}

// The bar shows the share of the rows started, cut down to a whole percent as it always has
// been: the 29th of 100 rows shows 28. A list emptied during the run has no share to show: each
// row left is reported and skipped.
TEST(ConversionRun, TheBarShowsTheShareOfTheRowsStarted) {
    TempFolder folder;
    std::vector<std::string> paths;
    for (int row = 1; row <= 100; ++row) {
        paths.push_back(folder / (std::to_string(row) + ".vcf"));
        WriteBytes(paths.back(), "FN:x\n");
    }
    ShrinkingRows rows(paths);
    RecordingHooks recorder;
    recorder.mode = ConversionMode::PerFile;
    recorder.place = Place(OutputFolder::BesideSource);
    ConversionRun run;
    EXPECT_EQ(run.Start(rows, recorder.Run()), RunOutcome::Finished);
    std::vector<std::string> shown;
    // Keeps only the percent events, the only ones whose text starts with a digit.
    std::copy_if(recorder.events.begin(), recorder.events.end(), std::back_inserter(shown),
                 [](const std::string& event) { return std::isdigit(event.front()) != 0; });
    ASSERT_EQ(shown.size(), 100U);
    EXPECT_EQ(shown[0], "1");
    EXPECT_EQ(shown[28], "28");
    EXPECT_EQ(shown[99], "100");

    // The list is emptied while the run yields before its second row.
    int yields = 0;
    recorder.onYield = [&] {
        if (++yields == 3) {
            rows.Replace({});
        }
    };
    // The same run object starts again with two rows, and the hook empties the list partway
    // through.
    rows.Replace({paths[0], paths[1]});
    recorder.reports.clear();
    EXPECT_EQ(run.Start(rows, recorder.Run()), RunOutcome::Finished);
    // Both reports belong to the second row. Its share divides by the emptied count of zero, then
    // its path lookup fails. The first row, already started, converts.
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{
                  Report("Division by zero", location::kPushButton2Click, 120),
                  Report("Index out of bounds", location::kPushButton2Click, 122)}));
}

// Refused like a missing folder, before anything is converted. Running as root, the test
// makes the system's answer a refusal.
TEST(ConversionRun, RefusesAChosenFolderThatTakesNoNewFile) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    sys::ScopedCalls restore;
    // Every access check fails with EACCES, so the chosen folder looks unwritable whatever its
    // real mode.
    sys::Current().access = [](const char*, int) -> int {
        errno = EACCES;
        return -1;
    };
    for (const ConversionMode mode : {ConversionMode::Combined, ConversionMode::PerFile}) {
        RecordingHooks recorder;
        recorder.mode = mode;
        recorder.place = Place(OutputFolder::Chosen, folder.Path());
        ConversionRun run;
        EXPECT_EQ(run.Start(VectorRows({folder / "a.vcf"}), recorder.Run()),
                  RunOutcome::UnwritableFolder);
        EXPECT_EQ(recorder.events, Events{});
        // Beside the sources, the chosen folder plays no part.
        recorder.events.clear();
        // Only the place changes. The failing access call is still in force, and the run still
        // finishes.
        recorder.place = Place(OutputFolder::BesideSource, folder.Path());
        EXPECT_EQ(run.Start(VectorRows({folder / "a.vcf"}), recorder.Run()), RunOutcome::Finished);
    }
    // Left by the per-file pass of the loop, beside the source.
    EXPECT_TRUE(std::filesystem::exists(folder / "a.xml"));
}

// a.vcf, a.VCF and a.txt all give a.xml; the a.xml that the first row wrote is not
// converted into itself either. Each later row is reported and skipped.
TEST(ConversionRun, PerFileWritesEachTargetOnce) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:vcf\n");
    WriteBytes(folder / "a.VCF", "FN:VCF\n");
    WriteBytes(folder / "a.txt", "FN:txt\n");
    WriteBytes(folder / "b.vcf", "FN:b\n");
    RecordingHooks recorder;
    recorder.mode = ConversionMode::PerFile;
    recorder.place = Place(OutputFolder::BesideSource);
    ConversionRun run;
    run.Start(VectorRows({folder / "a.vcf", folder / "a.VCF", folder / "a.txt", folder / "a.xml",
                          folder / "b.vcf"}),
              recorder.Run());
    EXPECT_EQ(ReadBytes(folder / "a.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>vcf</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(ReadBytes(folder / "b.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>b</FN>\r\n</contact>\r\n</xml>\r\n");
    const std::string already = Report("Already written in this run: " + folder / "a.xml",
                                       location::kConvertVCFFileToXML, 100);
    // a.VCF, a.txt and a.xml each map to a.xml, so each of the three is refused with a report
    // naming that target, not the source.
    EXPECT_EQ(recorder.reports, (std::vector<std::string>(3, already)));

    // A new run starts afresh.
    recorder.reports.clear();
    // The set of written targets belongs to one Start. A later run may replace a.xml, here with
    // a.VCF's record.
    run.Start(VectorRows({folder / "a.VCF"}), recorder.Run());
    EXPECT_EQ(ReadBytes(folder / "a.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>VCF</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_TRUE(recorder.reports.empty());
}

// The output format is asked once, when the run starts.
TEST(ConversionRun, ReadsTheOutputFormatOnceAtTheStart) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
    for (const ConversionMode mode : {ConversionMode::Combined, ConversionMode::PerFile}) {
        RecordingHooks recorder;
        recorder.mode = mode;
        recorder.place = Place(OutputFolder::Chosen, folder.Path());
        RunHooks hooks = recorder.Run();
        int asked = 0;
        // Replaces the format hook with one that counts its calls, and always answers XCard.
        hooks.format = [&asked] {
            ++asked;
            return OutputFormat::XCard;
        };
        ConversionRun run;
        run.Start(VectorRows({folder / "a.vcf", folder / "a.vcf"}), hooks);
        // Two rows, one question: the format is fixed for the whole run.
        EXPECT_EQ(asked, 1);
    }
    // Both runs shared the chosen folder: the combined run wrote output.xml and the per-file run
    // wrote a.xml, both in xCard.
    EXPECT_TRUE(ReadBytes(folder / "output.xml").starts_with(kXCardDocumentStart));
    EXPECT_TRUE(ReadBytes(folder / "a.xml").starts_with(kXCardDocumentStart));
}

}  // namespace
}  // namespace tolvanex
