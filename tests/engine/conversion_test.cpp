#include "conversion.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "error_locations.h"
#include "fifo_ends.h"
#include "folder_calls.h"
#include "paths.h"
#include "recording_hooks.h"
#include "scratch_files.h"
#include "standard_record.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"
#include "vcard_reader.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

using testing::EntriesIn;
using testing::FifoReader;
using testing::FifoWriter;
using testing::OpenCountingScratchFiles;
using testing::Place;
using testing::ReadBytes;
using testing::RecordingHooks;
using testing::Report;
using testing::scratchFilesOpened;
using testing::scratchFilesRefused;
using testing::TempFolder;
using testing::WriteBytes;

constexpr char kEmptyDocument[] = "<xml>\r\n<contact>\r\n</contact>\r\n</xml>\r\n";

TEST(PerFileTargetPath, NamesTheTargetAfterTheSource) {
    struct Case {
        std::string source;
        OutputPlace place;
        std::string_view extension;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"/in/Ann.vcf", Place(OutputFolder::Chosen, "/out"), kXmlExtension, "/out/Ann.xml"},
        {"/in/Ann.vcf", Place(OutputFolder::Chosen, "/out/"), kXmlExtension, "/out/Ann.xml"},
        {"/in/Ann.vcf", Place(OutputFolder::BesideSource, "/out"), kXmlExtension, "/in/Ann.xml"},
        {"/in/a.b.VCF", Place(OutputFolder::BesideSource), kXmlExtension, "/in/a.b.xml"},
        {"/in/Ann", Place(OutputFolder::BesideSource), kXmlExtension, "/in/Ann.xml"},
        {"/in/.vcf", Place(OutputFolder::BesideSource), kXmlExtension, "/in/.vcf.xml"},
        {"/in/Ann.vcf", Place(OutputFolder::Chosen, "/out"), ".csv", "/out/Ann.csv"},
        {"/in/a.b.VCF", Place(OutputFolder::BesideSource), ".html", "/in/a.b.html"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PerFileTargetPath(c.source, c.place, c.extension), c.target) << c.source;
    }
}

TEST(CombinedTargetPath, UsesTheChosenFolderOrTheFirstRowsFolder) {
    const VectorRows rows({"/cards/a.vcf", "/other/b.vcf"});
    EXPECT_EQ(CombinedTargetPath(rows, Place(OutputFolder::Chosen, "/out/"), kXmlExtension),
              "/out/output.xml");
    EXPECT_EQ(CombinedTargetPath(rows, Place(OutputFolder::Chosen, "/out"), kXmlExtension),
              "/out/output.xml");
    EXPECT_EQ(CombinedTargetPath(rows, Place(OutputFolder::BesideSource, "/out"), kXmlExtension),
              "/cards/output.xml");
    EXPECT_EQ(CombinedTargetPath(rows, Place(OutputFolder::BesideSource, "/out"), ".csv"),
              "/cards/output.csv");
}

TEST(ConvertVCFFileToXML, WritesOneRecordBesideTheSourceOrInTheChosenFolder) {
    TempFolder folder;
    WriteBytes(folder / "in/Ann.vcf",
               "BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEMAIL:a\r\nEMAIL:b\r\n");
    WriteBytes(folder / "in/empty.vcf", "");
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::BesideSource);
    ConvertVCFFileToXML(folder / "in/Ann.vcf", recorder.Conversion());
    const std::string expected =
        "<xml>\r\n<contact>\r\n\t<FN>Ann</FN>\r\n\t<EMAIL>a</EMAIL>\r\n\t<EMAIL2>b</EMAIL2>\r\n"
        "</contact>\r\n</xml>\r\n";
    EXPECT_EQ(ReadBytes(folder / "in/Ann.xml"), expected);

    std::filesystem::create_directory(folder / "out");
    recorder.place = Place(OutputFolder::Chosen, folder / "out/");
    ConvertVCFFileToXML(folder / "in/empty.vcf", recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "out/empty.xml"), kEmptyDocument);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"yield", "yield"}));
    // A source that gives the record no line is still written, and reported.
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{Report("no vCard found: " + folder / "in/empty.vcf",
                                               location::kConvertVCFFileToXML, 106)}));
}

TEST(ConvertVCFFileToXML, ReplacesAReadOnlyTargetAndConvertsASourceThatIsItsOwnTarget) {
    TempFolder folder;
    WriteBytes(folder / "old.xml", "stale");
    ::chmod((folder / "old.xml").c_str(), 0444);
    WriteBytes(folder / "old.vcf", "FN:New\n");
    WriteBytes(folder / "self.xml", "FN:Self\n");
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::BesideSource);
    ConvertVCFFileToXML(folder / "old.vcf", recorder.Conversion());
    ConvertVCFFileToXML(folder / "self.xml", recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "old.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>New</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(ReadBytes(folder / "self.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>Self</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_TRUE(recorder.reports.empty());
}

// A source that cannot be read writes nothing: the good old target stays.
TEST(ConvertVCFFileToXML, AFailedReadIsReportedAndKeepsTheOldTarget) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir.vcf");
    ASSERT_EQ(::mkfifo((folder / "pipe.vcf").c_str(), 0600), 0);
    WriteBytes(folder / "unreadable.vcf", "FN:A\n");
    struct Case {
        const char* source;
        const char* description;
    };
    const Case cases[] = {
        {"missing.vcf", "No such file or directory"},
        {"dir.vcf", "Is a directory"},
        {"pipe.vcf", "Not a regular file"},
        {"unreadable.vcf", "Input/output error"},
    };
    for (const Case& c : cases) {
        const std::string source = folder / c.source;
        const std::string target = folder / (StripExtension(c.source) + ".xml");
        WriteBytes(target, "old");
        RecordingHooks recorder;
        recorder.place = Place(OutputFolder::BesideSource);
        {
            sys::ScopedCalls restore;
            sys::Current().read = [](int, void*, size_t) -> ssize_t {
                errno = EIO;
                return -1;
            };
            ConvertVCFFileToXML(source, recorder.Conversion());
        }
        EXPECT_EQ(recorder.reports,
                  (std::vector<std::string>{Report(std::string(c.description) + ": " + source,
                                                   location::kConvertVCFFileToXML, 102)}));
        EXPECT_EQ(ReadBytes(target), "old") << c.source;
    }
}

TEST(ConvertVCFFileToXML, AFailedWriteIsReportedOnceNamesTheTargetAndKeepsTheOldOne) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::Chosen, folder / "missing");
    ConvertVCFFileToXML(folder / "a.vcf", recorder.Conversion());
    // A full disk keeps the old target.
    WriteBytes(folder / "a.xml", "old");
    recorder.place = Place(OutputFolder::BesideSource);
    {
        sys::ScopedCalls restore;
        sys::Current().write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        ConvertVCFFileToXML(folder / "a.vcf", recorder.Conversion());
    }
    EXPECT_EQ(ReadBytes(folder / "a.xml"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{
                                    Report("No such file or directory: " + folder / "missing/a.xml",
                                           location::kConvertVCFFileToXML, 108),
                                    Report("No space left on device: " + folder / "a.xml",
                                           location::kConvertVCFFileToXML, 108)}));
}

// Converts every row on two jobs, as a per-file run does; with written, into a target
// folder held open and keeping what the run wrote, as a whole run does.
void ConvertEachOnTwoJobs(
    const VectorRows& rows, RecordingHooks& recorder,
    const std::function<void()>& afterStart = [] {}, WrittenTargets* written = nullptr) {
    ConversionHooks hooks = recorder.Conversion();
    hooks.jobs = 2;
    HeldFolder targetFolder;
    if (written != nullptr) {
        hooks.targetFolder = &targetFolder;
        hooks.writtenTargets = written;
    }
    const std::unique_ptr<RowPipeline> pipeline = PerFilePipeline(rows, rows.Count(), hooks);
    ASSERT_NE(pipeline, nullptr);
    hooks.pipeline = pipeline.get();
    afterStart();
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        ConvertVCFFileToXML(rows.PathAt(row), hooks);
    }
}

TEST(ConvertVCFFileToXML, OnSeveralJobsFollowsAnOutputPlaceChangedDuringTheRun) {
    TempFolder folder;
    WriteBytes(folder / "in/a.vcf", "FN:A\n");
    WriteBytes(folder / "in/b.vcf", "FN:B\n");
    std::filesystem::create_directory(folder / "first");
    std::filesystem::create_directory(folder / "second");
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::Chosen, folder / "first");
    ConvertEachOnTwoJobs(
        VectorRows({folder / "in/a.vcf", folder / "in/b.vcf"}), recorder,
        [&recorder, &folder] { recorder.place = Place(OutputFolder::Chosen, folder / "second"); });
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder / "first"));
    EXPECT_EQ(ReadBytes(folder / "second/a.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(ReadBytes(folder / "second/b.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>B</FN>\r\n</contact>\r\n</xml>\r\n");
}

// A document written ahead for a new target is linked without measuring the target first,
// and counts as written in this run: a later row with the same target is refused. An
// existing target is replaced as without the head start.
TEST(ConvertVCFFileToXML, OnSeveralJobsLinksNewTargetsAtOnceAndKeepsThemWritten) {
    TempFolder folder;
    WriteBytes(folder / "in/a.vcf", "FN:A\n");
    WriteBytes(folder / "in/b.vcf", "FN:B\n");
    WriteBytes(folder / "again/a.vcf", "FN:Again\n");
    WriteBytes(folder / "out/b.xml", "old");
    ::chmod((folder / "out/b.xml").c_str(), 0640);
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::Chosen, folder / "out");
    WrittenTargets written;
    static std::mutex mutex;
    static std::vector<std::string> measured;
    measured.clear();
    {
        sys::ScopedFolderCalls restore;
        sys::CurrentFolderCalls().fstatat = [](int dir, const char* name, struct stat* status,
                                               int flags) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                measured.emplace_back(name);
            }
            return ::fstatat(dir, name, status, flags);
        };
        ConvertEachOnTwoJobs(
            VectorRows({folder / "in/a.vcf", folder / "in/b.vcf", folder / "again/a.vcf"}),
            recorder, [] {}, &written);
    }
    EXPECT_EQ(ReadBytes(folder / "out/a.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(ReadBytes(folder / "out/b.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>B</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(std::filesystem::status(folder / "out/b.xml").permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{
                  Report(std::string(kAlreadyWrittenDescription) + ": " + folder / "out/a.xml",
                         location::kConvertVCFFileToXML, 100)}));
    // The new target was never looked up before its link; the existing one and the one
    // that came again were.
    EXPECT_EQ(std::count(measured.begin(), measured.end(), "b.xml"), 1) << measured.size();
    EXPECT_EQ(std::count(measured.begin(), measured.end(), "a.xml"), 1) << measured.size();
}

// A write that fails for every row is reported once for each row, in order, naming its
// target, and leaves nothing of the row: a full disk beside the sources keeps the old target;
// closing a document just linked ahead into a folder held open, as a whole run does, may
// report a late failure, and the row takes the file back.
TEST(ConvertVCFFileToXML, OnSeveralJobsAFailedWriteIsReportedOnceForEachRowInOrder) {
    struct Case {
        const char* name;
        void (*fault)(sys::Calls& calls);
        std::string description;
        // Whether the sources in in/ go to targets in out/, held open and kept as written;
        // else they go beside the sources, where b's target is there before the run.
        bool heldOpen;
        std::vector<std::string> left;  // in the targets' folder after the run
    };
    const Case cases[] = {
        {"full disk",
         [](sys::Calls& calls) {
             calls.write = [](int, const void*, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "No space left on device",
         false,
         {"a.vcf", "b.vcf", "b.xml"}},
        {"late failure on close",
         [](sys::Calls& calls) {
             calls.close = [](int fd) {
                 ::close(fd);
                 errno = EIO;
                 return -1;
             };
         },
         "Input/output error",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string sources = folder / (c.heldOpen ? "in/" : "");
        const std::string targets = folder / (c.heldOpen ? "out/" : "");
        WriteBytes(sources + "a.vcf", "FN:A\n");
        WriteBytes(sources + "b.vcf", "FN:B\n");
        std::filesystem::create_directories(targets);
        RecordingHooks recorder;
        WrittenTargets written;
        if (c.heldOpen) {
            recorder.place = Place(OutputFolder::Chosen, folder / "out");
        } else {
            WriteBytes(targets + "b.xml", "old");
            recorder.place = Place(OutputFolder::BesideSource);
        }
        {
            sys::ScopedCalls restore;
            c.fault(sys::Current());
            ConvertEachOnTwoJobs(
                VectorRows({sources + "a.vcf", sources + "b.vcf"}), recorder, [] {},
                c.heldOpen ? &written : nullptr);
        }
        if (!c.heldOpen) {
            EXPECT_EQ(ReadBytes(targets + "b.xml"), "old");
        }
        EXPECT_EQ(EntriesIn(targets), c.left);
        EXPECT_EQ(recorder.reports,
                  (std::vector<std::string>{Report(c.description + ": " + targets + "a.xml",
                                                   location::kConvertVCFFileToXML, 108),
                                            Report(c.description + ": " + targets + "b.xml",
                                                   location::kConvertVCFFileToXML, 108)}));
    }
}

TEST(ConvertVCFToSingleXML, WritesOneRecordPerRowWithProgress) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\nTEL;WORK:1\n");
    WriteBytes(folder / "b.vcf", "TEL;WORK:2\nTEL;WORK:3\n");
    const VectorRows rows({folder / "a.vcf", folder / "b.vcf", folder / "a.vcf"});
    RecordingHooks recorder;
    ConvertVCFToSingleXML(folder / "output.xml", rows, recorder.Conversion());
    const std::string recordA =
        "<contact>\r\n\t<FN>A</FN>\r\n\t<BUS_PHONE>1</BUS_PHONE>\r\n</contact>\r\n";
    EXPECT_EQ(ReadBytes(folder / "output.xml"),
              "<xml>\r\n" + recordA +
                  "<contact>\r\n\t<BUS_PHONE>2</BUS_PHONE>\r\n\t<BUS_PHONE2>3</BUS_PHONE2>\r\n"
                  "</contact>\r\n" +
                  recordA + "</xml>\r\n");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"33", "Processing: a.vcf", "yield", "66",
                                                         "Processing: b.vcf", "yield", "100",
                                                         "Processing: a.vcf", "yield"}));
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(ConvertVCFToSingleXML, AFailedRowContributesNoRecord) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    std::filesystem::create_directory(folder / "dir.vcf");
    WriteBytes(folder / "output.xml", "FN:Old\n");
    const VectorRows rows(
        {folder / "a.vcf", folder / "dir.vcf", folder / "missing.vcf", folder / "output.xml"});
    RecordingHooks recorder;
    ConvertVCFToSingleXML(folder / "output.xml", rows, recorder.Conversion());
    // The old output.xml on the list is read before it is replaced.
    EXPECT_EQ(ReadBytes(folder / "output.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n"
              "<contact>\r\n\t<FN>Old</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(
        recorder.reports,
        (std::vector<std::string>{
            Report("Is a directory: " + folder / "dir.vcf", location::kConvertVCFToSingleXML, 112),
            Report("No such file or directory: " + folder / "missing.vcf",
                   location::kConvertVCFToSingleXML, 112)}));
}

// A source that shrinks before it is read whole (a large one is read through a mapping, the
// classic reading reads it in pieces) is reported as a failed read and contributes no
// record, whatever the reading; its own target stays as it was.
TEST(ConvertVCFToSingleXML, ASourceThatShrinksIsReportedAsAFailedRead) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "BEGIN:VCARD\nFN:A\nEND:VCARD\n");
    WriteBytes(folder / "shrunk.vcf", "BEGIN:VCARD\nFN:Shrunk\nEND:VCARD\n");
    WriteBytes(folder / "shrunk.xml", "old");
    const VectorRows rows({folder / "shrunk.vcf", folder / "a.vcf"});
    // The file is measured as it was before it shrank.
    sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().fstat = [](int fd, struct stat* status) {
        const int result = ::fstat(fd, status);
        if (result == 0 && S_ISREG(status->st_mode) && status->st_size == 32) {
            status->st_size = std::size_t{20} << 20;
        }
        return result;
    };
    const std::string shrank = std::string(kShrankDescription) + ": " + folder / "shrunk.vcf";
    for (const OutputFormat format :
         {OutputFormat::Classic, OutputFormat::Standard, OutputFormat::XCard}) {
        RecordingHooks recorder;
        recorder.place = Place(OutputFolder::BesideSource);
        ConversionHooks hooks = recorder.Conversion();
        hooks.format = format;
        ConvertVCFToSingleXML(folder / "output.xml", rows, hooks);
        ConvertVCFFileToXML(folder / "shrunk.vcf", hooks);
        EXPECT_EQ(recorder.reports,
                  (std::vector<std::string>{Report(shrank, location::kConvertVCFToSingleXML, 112),
                                            Report(shrank, location::kConvertVCFFileToXML, 102)}));
        const std::string document = ReadBytes(folder / "output.xml");
        EXPECT_NE(document.find(">A<"), std::string::npos) << document;
        EXPECT_EQ(document.find("Shrunk"), std::string::npos) << document;
        EXPECT_EQ(ReadBytes(folder / "shrunk.xml"), "old");
    }
}

// A source whose records pass what a row holds in memory (4 MiB of notes), and a read that
// fails once 3 MiB of a file are read: the source fails part way, its first records handed on.
std::string FourMiBOfNotes() {
    std::string big;
    while (big.size() < (std::size_t{4} << 20)) {
        big += "NOTE:" + std::string(70, 'n') + "\n";
    }
    return big;
}

ssize_t ReadFailingPast3MiB(int fd, void* buffer, size_t size) {
    if (::lseek(fd, 0, SEEK_CUR) >= (off_t{3} << 20)) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, size);
}

// The combined document of the sources "FN:A" and "FN:C".
constexpr char kDocumentOfAAndC[] =
    "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n"
    "<contact>\r\n\t<FN>C</FN>\r\n</contact>\r\n</xml>\r\n";

// A large source's records go to the document as they are built; when its read fails part
// way, what it handed on is cut away again: the combined document holds the other records
// whole, and the per-file target stays as it was.
TEST(Conversions, ARowThatFailsPartWayLeavesNothingOfItself) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    WriteBytes(folder / "c.vcf", "FN:C\n");
    WriteBytes(folder / "big.vcf", FourMiBOfNotes());
    WriteBytes(folder / "big.xml", "old");
    sys::ScopedCalls restore;
    sys::Current().read = ReadFailingPast3MiB;
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::BesideSource);
    ConvertVCFToSingleXML(folder / "output.xml",
                          VectorRows({folder / "a.vcf", folder / "big.vcf", folder / "c.vcf"}),
                          recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "output.xml"), kDocumentOfAAndC);
    ConvertVCFFileToXML(folder / "big.vcf", recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "big.xml"), "old");
    const std::string failure = "Input/output error: " + folder / "big.vcf";
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{Report(failure, location::kConvertVCFToSingleXML, 112),
                                        Report(failure, location::kConvertVCFFileToXML, 102)}));
    EXPECT_EQ(EntriesIn(folder.Path()),
              (std::vector<std::string>{"a.vcf", "big.vcf", "big.xml", "c.vcf", "output.xml"}));
}

// Into a descriptor that the program did not open (standard output appended to a file, or a
// pipe), nothing is ever cut back: a row whose read fails part way sends nothing of itself,
// the rows after it are converted, and what the descriptor held before stays.
TEST(ConvertVCFToStream, ARowThatFailsPartWayLeavesTheDescriptorWhole) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    WriteBytes(folder / "c.vcf", "FN:C\n");
    WriteBytes(folder / "big.vcf", FourMiBOfNotes());
    const VectorRows rows({folder / "a.vcf", folder / "big.vcf", folder / "c.vcf"});
    const std::string failure =
        Report("Input/output error: " + folder / "big.vcf", location::kConvertVCFToSingleXML, 112);
    WriteBytes(folder / "log.txt", "header\n");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    FifoReader pipe(folder / "pipe");
    sys::ScopedCalls restore;
    sys::Current().read = ReadFailingPast3MiB;
    for (const std::string& path : {folder / "log.txt", folder / "pipe"}) {
        const int out = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(out, 0) << path;
        RecordingHooks recorder;
        ConvertVCFToStream(out, "standard output", rows, recorder.Conversion());
        ::close(out);
        EXPECT_EQ(recorder.reports, std::vector<std::string>{failure}) << path;
    }
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "header\n" + std::string(kDocumentOfAAndC));
    EXPECT_EQ(pipe.Bytes(), kDocumentOfAAndC);
}

// A target that cannot be written is reported once, before any source is read, and an
// old target stays as it was.
TEST(ConvertVCFToSingleXML, AFailedWriteKeepsTheOldFile) {
    struct Case {
        const char* name;
        void (*fault)(sys::Calls& calls);
        std::string description;
        int line;
    };
    const Case cases[] = {
        {"read-only target", [](sys::Calls&) {}, "Permission denied", 100},
        {"full disk",
         [](sys::Calls& calls) {
             calls.write = [](int, const void*, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "No space left on device", 118},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(folder / "a.vcf", "FN:A\n");
        WriteBytes(folder / "output.xml", "FN:Old\n");
        if (c.line == 100) {
            ::chmod((folder / "output.xml").c_str(), 0444);
        }
        RecordingHooks recorder;
        {
            sys::ScopedCalls restore;
            c.fault(sys::Current());
            ConvertVCFToSingleXML(folder / "output.xml", VectorRows({folder / "a.vcf"}),
                                  recorder.Conversion());
        }
        EXPECT_EQ(ReadBytes(folder / "output.xml"), "FN:Old\n") << c.name;
        EXPECT_EQ(recorder.reports,
                  (std::vector<std::string>{Report(c.description + ": " + folder / "output.xml",
                                                   location::kConvertVCFToSingleXML, c.line)}))
            << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator()),
                  2)
            << c.name;
    }
}

// A failure while the document is streamed (here the disk fills up once it is larger than
// what is gathered in memory) ends the conversion: the old target stays.
TEST(ConvertVCFToSingleXML, AFailedAppendEndsTheConversionAndKeepsTheOldFile) {
    TempFolder folder;
    WriteBytes(folder / "big.vcf",
               std::string(400000, 'x') + ":\nNOTE:" + std::string(400000, 'n'));
    WriteBytes(folder / "output.xml", "old");
    RecordingHooks recorder;
    {
        sys::ScopedCalls restore;
        sys::Current().write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        ConvertVCFToSingleXML(folder / "output.xml",
                              VectorRows({folder / "big.vcf", folder / "big.vcf"}),
                              recorder.Conversion());
    }
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{Report("No space left on device: " + folder / "output.xml",
                                               location::kConvertVCFToSingleXML, 116)}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"50", "Processing: big.vcf", "yield"}));
    EXPECT_EQ(ReadBytes(folder / "output.xml"), "old");
}

// A run in which no row gives a record writes nothing: the old target stays, and no
// temporary file is left.
TEST(ConvertVCFToSingleXML, ARunWithoutAnyRecordKeepsTheOldFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir.vcf");
    WriteBytes(folder / "output.xml", "old");
    RecordingHooks recorder;
    ConvertVCFToSingleXML(folder / "output.xml",
                          VectorRows({folder / "dir.vcf", folder / "missing.vcf"}),
                          recorder.Conversion());
    EXPECT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(ReadBytes(folder / "output.xml"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

// A typed target leads where its links lead: a regular file at the end is replaced whole,
// a link to nothing makes the file it names, and a device or a FIFO is written through and
// stays what it is. A made name is replaced, whatever it is.
TEST(ConvertVCFToSingleXML, ATypedTargetIsFollowedAndADeviceOrFifoWrittenThrough) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    const std::string document = "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n</xml>\r\n";
    const VectorRows rows({folder / "a.vcf"});
    RecordingHooks recorder;
    ConversionHooks typed = recorder.Conversion();
    typed.targetName = TargetName::Typed;

    WriteBytes(folder / "real/old.xml", "old");
    std::filesystem::create_symlink("real/old.xml", folder / "link.xml");
    std::filesystem::create_symlink("link.xml", folder / "link2.xml");
    ConvertVCFToSingleXML(folder / "link2.xml", rows, typed);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link2.xml"));
    EXPECT_EQ(ReadBytes(folder / "real/old.xml"), document);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "real"),
                            std::filesystem::directory_iterator()),
              1);

    std::filesystem::create_symlink("real/new.xml", folder / "dangling.xml");
    ConvertVCFToSingleXML(folder / "dangling.xml", rows, typed);
    EXPECT_EQ(ReadBytes(folder / "real/new.xml"), document);

    ASSERT_EQ(::mknod((folder / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    ConvertVCFToSingleXML(folder / "null", rows, typed);
    struct stat status {};
    ASSERT_EQ(::lstat((folder / "null").c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo", folder / "fifo-link");
    FifoReader reader(folder / "fifo");
    ConvertVCFToSingleXML(folder / "fifo-link", rows, typed);
    EXPECT_EQ(reader.Bytes(), document);
    ASSERT_EQ(::lstat((folder / "fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(recorder.reports.empty());

    // Links that lead round in a circle lead nowhere.
    std::filesystem::create_symlink("round2.xml", folder / "round1.xml");
    std::filesystem::create_symlink("round1.xml", folder / "round2.xml");
    ConvertVCFToSingleXML(folder / "round1.xml", rows, typed);
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{Report(
                                    "Too many levels of symbolic links: " + folder / "round1.xml",
                                    location::kConvertVCFToSingleXML, 100)}));
    recorder.reports.clear();

    // Made by the program, the same names are replaced, never written through.
    ConvertVCFToSingleXML(folder / "fifo", rows, recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "fifo"), document);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "fifo")));
    EXPECT_TRUE(recorder.reports.empty());
}

// Into a descriptor, the document goes out as its records are built, and a failure to
// write names the descriptor.
TEST(ConvertVCFToStream, WritesIntoTheDescriptorAndNamesItInAFailure) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    RecordingHooks recorder;
    ConvertVCFToStream(ends[1], "standard output", VectorRows({folder / "a.vcf"}),
                       recorder.Conversion());
    // Left open for its owner.
    ASSERT_EQ(::close(ends[1]), 0);
    char buffer[256];
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_TRUE(recorder.reports.empty());

    {
        sys::ScopedCalls restore;
        sys::Current().write = [](int, const void*, size_t) -> ssize_t {
            errno = EPIPE;
            return -1;
        };
        ConvertVCFToStream(1, "standard output", VectorRows({folder / "a.vcf"}),
                           recorder.Conversion());
    }
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{
                  Report("Broken pipe: standard output", location::kConvertVCFToSingleXML, 118)}));
}

// Stands for a stylesheet: marks the whole xCard document it is given, and takes documents
// up to a size that a test may set.
class MarkingTransform final : public DocumentTransform {
  public:
    explicit MarkingTransform(std::size_t most = kMostTransformedBytes) : most_(most) {}
    const std::string& Extension() const override { return extension_; }
    std::size_t MostDocumentBytes() const override { return most_; }
    void Apply(std::string_view xcardDocument, const Sink& write) const override {
        write("[");
        write(xcardDocument);
        write("]");
    }

  private:
    std::string extension_ = ".txt";
    std::size_t most_;
};

// The xCard document of one card with the name given.
std::string XCardOfName(const std::string& name) {
    return std::string(kXCardDocumentStart) + "  <vcard>\n    <fn><text>" + name +
           "</text></fn>\n  </vcard>\n" + std::string(kXCardDocumentEnd);
}

// Through a transform, the records are xCard and the document written is the transform's,
// under its extension; to a stream it goes out once every row is built. A row without a
// card is reported and adds nothing.
TEST(Conversions, WriteTheTransformedDocumentUnderTheTransformsExtension) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
    WriteBytes(folder / "none.vcf", "FN:none\n");
    const std::string marked = "[" + XCardOfName("A") + "]";
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::Chosen, folder / "out");
    ConversionHooks hooks = recorder.Conversion();
    hooks.transform = std::make_shared<MarkingTransform>();
    std::filesystem::create_directory(folder / "out");
    ConvertVCFFileToXML(folder / "a.vcf", hooks);
    EXPECT_EQ(ReadBytes(folder / "out/a.txt"), marked);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ConvertVCFToStream(ends[1], "standard output",
                       VectorRows({folder / "none.vcf", folder / "a.vcf"}), hooks);
    ASSERT_EQ(::close(ends[1]), 0);
    std::string out(4096, '\0');
    const ssize_t got = ::read(ends[0], out.data(), out.size());
    ::close(ends[0]);
    out.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    EXPECT_EQ(out, marked);
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{Report("no vCard found: " + folder / "none.vcf",
                                               location::kConvertVCFToSingleXML, 114)}));
}

// A document larger than the transform takes is reported, naming the source (per file, on
// one job and on two) or the combined target, and nothing is written for it; one of just
// the size it takes is transformed.
TEST(Conversions, RefuseADocumentTooLargeToTransform) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
    WriteBytes(folder / "b.vcf", "BEGIN:VCARD\r\nFN:Bee\r\nEND:VCARD\r\n");
    const VectorRows rows({folder / "a.vcf", folder / "b.vcf"});
    const std::string tooLarge = "Too large to transform in memory: ";
    for (const unsigned jobs : {1U, 2U}) {
        RecordingHooks recorder;
        recorder.place = Place(OutputFolder::BesideSource);
        ConversionHooks hooks = recorder.Conversion();
        hooks.transform = std::make_shared<MarkingTransform>(XCardOfName("A").size());
        hooks.jobs = jobs;
        const std::unique_ptr<RowPipeline> pipeline = PerFilePipeline(rows, rows.Count(), hooks);
        hooks.pipeline = pipeline.get();
        for (std::size_t row = 1; row <= rows.Count(); ++row) {
            ConvertVCFFileToXML(rows.PathAt(row), hooks);
        }
        EXPECT_EQ(ReadBytes(folder / "a.txt"), "[" + XCardOfName("A") + "]") << jobs;
        EXPECT_FALSE(std::filesystem::exists(folder / "b.txt")) << jobs;
        EXPECT_EQ(recorder.reports,
                  (std::vector<std::string>{
                      Report(tooLarge + folder / "b.vcf", location::kConvertVCFFileToXML, 108)}))
            << jobs;
        std::filesystem::remove(folder / "a.txt");
    }

    RecordingHooks recorder;
    ConversionHooks hooks = recorder.Conversion();
    hooks.transform = std::make_shared<MarkingTransform>(XCardOfName("A").size());
    ConvertVCFToSingleXML(folder / "output.txt", rows, hooks);
    EXPECT_FALSE(std::filesystem::exists(folder / "output.txt"));
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{Report(tooLarge + folder / "output.txt",
                                               location::kConvertVCFToSingleXML, 116)}));
}

// With streams taken, a FIFO is read to its end in each reading, a stream larger than a
// piece too; with files only it is refused.
TEST(Conversions, ReadAFifoAsAStreamWhenStreamsAreTaken) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "cards.vcf").c_str(), 0600), 0);
    const std::string note(3 << 20, 'n');
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nNOTE:" + note + "\r\nEND:VCARD\r\n";
    const VectorRows rows({folder / "cards.vcf"});
    for (const OutputFormat format :
         {OutputFormat::Classic, OutputFormat::Standard, OutputFormat::XCard}) {
        RecordingHooks recorder;
        ConversionHooks hooks = recorder.Conversion();
        hooks.format = format;
        hooks.sources = SourceKinds::Streams;
        {
            FifoWriter writer(folder / "cards.vcf", card);
            ConvertVCFToSingleXML(folder / "output.xml", rows, hooks);
        }
        EXPECT_TRUE(recorder.reports.empty()) << static_cast<int>(format);
        const std::string written = ReadBytes(folder / "output.xml");
        EXPECT_NE(written.find(note), std::string::npos) << static_cast<int>(format);
        EXPECT_NE(written.find(">A<"), std::string::npos) << static_cast<int>(format);
    }
    RecordingHooks recorder;
    ConvertVCFToSingleXML(folder / "other.xml", rows, recorder.Conversion());
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{Report("Not a regular file: " + folder / "cards.vcf",
                                               location::kConvertVCFToSingleXML, 112)}));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitWorks = false;  // the sanitizer reserves far more than any limit
#else
constexpr bool kAddressLimitWorks = true;
#endif

// A record that cannot be built for want of memory is dropped whole and its source named: the
// per-file conversion writes nothing and the combined one keeps the other records. The child that
// converts has its address space limited below the big source's one line, which its record needs
// at hand.
TEST(Conversions, ARecordThatRunsOutOfMemoryIsDroppedWhole) {
    if (!kAddressLimitWorks) {
        GTEST_SKIP() << "an address space limit cannot be set under the sanitizer";
    }
    TempFolder folder;
    constexpr std::size_t kBig = 64 * 1024 * 1024;
    WriteBytes(folder / "big.vcf", "NOTE:" + std::string(kBig, 'n') + "\n");
    WriteBytes(folder / "a.vcf", "FN:A\n");
    WriteBytes(folder / "big.xml", "old");
    const pid_t child = ::fork();
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + kBig / 2;
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        RecordingHooks recorder;
        recorder.place = Place(OutputFolder::BesideSource);
        ConvertVCFFileToXML(folder / "big.vcf", recorder.Conversion());
        ConvertVCFToSingleXML(folder / "output.xml",
                              VectorRows({folder / "big.vcf", folder / "a.vcf"}),
                              recorder.Conversion());
        std::string reports;
        for (const std::string& report : recorder.reports) {
            reports += report + "\n";
        }
        WriteBytes(folder / "reports.txt", reports);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(
        ReadBytes(folder / "reports.txt"),
        Report("Out of memory: " + folder / "big.vcf", location::kConvertVCFFileToXML, 106) + "\n" +
            Report("Out of memory: " + folder / "big.vcf", location::kConvertVCFToSingleXML, 114) +
            "\n");
    EXPECT_EQ(ReadBytes(folder / "big.xml"), "old");
    EXPECT_EQ(ReadBytes(folder / "output.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n</xml>\r\n");
}

// A link planted where the output goes is replaced; the file it points to stays.
TEST(Conversions, ReplaceAPlantedLinkAndLeaveWhatItPointsTo) {
    TempFolder folder;
    WriteBytes(folder / "cards/a.vcf", "FN:A\n");
    WriteBytes(folder / "private/secret.txt", "secret");
    std::filesystem::create_directory(folder / "out");
    std::filesystem::create_symlink(folder / "private/secret.txt", folder / "out/output.xml");
    std::filesystem::create_symlink(folder / "private/secret.txt", folder / "out/a.xml");
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::Chosen, folder / "out");
    ConvertVCFToSingleXML(folder / "out/output.xml", VectorRows({folder / "cards/a.vcf"}),
                          recorder.Conversion());
    ConvertVCFFileToXML(folder / "cards/a.vcf", recorder.Conversion());
    const std::string record = "<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n";
    for (const char* name : {"out/output.xml", "out/a.xml"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
        EXPECT_EQ(ReadBytes(folder / name), "<xml>\r\n" + record + "</xml>\r\n") << name;
    }
    EXPECT_EQ(ReadBytes(folder / "private/secret.txt"), "secret");
    EXPECT_TRUE(recorder.reports.empty());
}

// The standard reading and xCard read the raw bytes and put every card's record between
// their own document frame.
TEST(Conversions, WriteEachFormatsFrame) {
    struct Case {
        const char* name;
        OutputFormat format;
        std::string_view start;
        std::string_view end;
    };
    const Case cases[] = {
        {"standard", OutputFormat::Standard, kStandardDocumentStart, kStandardDocumentEnd},
        {"xcard", OutputFormat::XCard, kXCardDocumentStart, kXCardDocumentEnd},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(folder / "a.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
        RecordingHooks recorder;
        recorder.place = Place(OutputFolder::BesideSource);
        ConversionHooks hooks = recorder.Conversion();
        hooks.format = c.format;
        std::string records;
        const bool standard = c.format == OutputFormat::Standard;
        ReadCards(ReadBytes(folder / "a.vcf"), standard ? Base64Values::Drop : Base64Values::Keep,
                  [&](Card&& card) {
                      if (standard) {
                          AppendStandardRecord(records, card);
                      } else {
                          AppendXCard(records, card);
                      }
                  });
        const std::string document = std::string(c.start) + records + std::string(c.end);
        ConvertVCFFileToXML(folder / "a.vcf", hooks);
        ConvertVCFFileToXML(folder / "missing.vcf", hooks);
        ConvertVCFToSingleXML(folder / "output.xml",
                              VectorRows({folder / "a.vcf", folder / "missing.vcf"}), hooks);
        EXPECT_EQ(ReadBytes(folder / "a.xml"), document) << c.name;
        EXPECT_EQ(ReadBytes(folder / "output.xml"), document) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder / "missing.xml")) << c.name;
        const std::string missing = "No such file or directory: " + folder / "missing.vcf";
        EXPECT_EQ(recorder.reports, (std::vector<std::string>{
                                        Report(missing, location::kConvertVCFFileToXML, 102),
                                        Report(missing, location::kConvertVCFToSingleXML, 112)}))
            << c.name;
    }
}

// A source without a card writes no document and adds no record in the standard reading and
// xCard, and is reported; so is, in xCard, a source whose only card holds nothing but its
// version. The classic record of a source that holds no line it takes is written and
// reported. The same on one thread and on several.
TEST(Conversions, ReportASourceWithoutAVCard) {
    struct Case {
        const char* name;
        OutputFormat format;
        std::vector<std::string> withoutCard;
        const char* combined;  // with the row of ann.vcf after them
    };
    const Case cases[] = {
        {"classic",
         OutputFormat::Classic,
         {"none.vcf"},
         "<xml>\r\n<contact>\r\n</contact>\r\n<contact>\r\n\t<FN>Ann</FN>\r\n</contact>\r\n</"
         "xml>\r\n"},
        {"standard",
         OutputFormat::Standard,
         {"none.vcf"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n<contact>\r\n\t<FN>Ann</FN>\r\n"
         "</contact>\r\n</xml>\r\n"},
        {"xcard",
         OutputFormat::XCard,
         {"none.vcf", "bare.vcf"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vcards "
         "xmlns=\"urn:ietf:params:xml:ns:vcard-4.0\">\n  <vcard>\n    <fn><text>Ann</text></fn>\n"
         "  </vcard>\n</vcards>\n"},
    };
    for (const Case& c : cases) {
        for (const unsigned jobs : {1U, 3U}) {
            SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
            TempFolder folder;
            WriteBytes(folder / "none.vcf", "X-NOTE:no card here\r\n");
            WriteBytes(folder / "bare.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n");
            WriteBytes(folder / "ann.vcf", "BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n");
            std::vector<std::string> paths;
            std::vector<std::string> combinedReports;
            std::vector<std::string> perFileReports;
            for (const std::string& name : c.withoutCard) {
                paths.push_back(folder / name);
                const std::string description = "no vCard found: " + folder / name;
                combinedReports.push_back(
                    Report(description, location::kConvertVCFToSingleXML, 114));
                perFileReports.push_back(Report(description, location::kConvertVCFFileToXML, 106));
            }
            paths.push_back(folder / "ann.vcf");
            RecordingHooks recorder;
            recorder.place = Place(OutputFolder::BesideSource);
            ConversionHooks hooks = recorder.Conversion();
            hooks.format = c.format;
            hooks.jobs = jobs;
            ConvertVCFToSingleXML(folder / "output.xml", VectorRows(paths), hooks);
            EXPECT_EQ(ReadBytes(folder / "output.xml"), c.combined);
            EXPECT_EQ(recorder.reports, combinedReports);

            recorder.reports.clear();
            for (const std::string& path : paths) {
                ConvertVCFFileToXML(path, hooks);
            }
            EXPECT_EQ(recorder.reports, perFileReports);
            const bool classic = c.format == OutputFormat::Classic;
            EXPECT_EQ(std::filesystem::exists(folder / "none.xml"), classic);
            EXPECT_FALSE(std::filesystem::exists(folder / "bare.xml"));
            EXPECT_TRUE(std::filesystem::exists(folder / "ann.xml"));
        }
    }
}

// On several jobs, the records of a large source that a builder makes ahead wait in a scratch
// file in the temporary folder, not in memory; where none can be made they wait in memory.
// Either way the documents are those of one job, byte for byte, in every format.
TEST(Conversions, ALargeSourceBuiltAheadWaitsInAScratchFileWithTheSameBytes) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "tmp");
    const testing::ScopedEnvironment temporary("TMPDIR", folder / "tmp");
    std::string big;
    for (int i = 0; big.size() < (std::size_t{3} << 20); ++i) {
        big += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) +
               "\r\nNOTE:" + std::string(200, 'n') + "\r\nEND:VCARD\r\n";
    }
    WriteBytes(folder / "in/a.vcf", "BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n");
    WriteBytes(folder / "in/big.vcf", big);
    WriteBytes(folder / "in/c.vcf", "BEGIN:VCARD\r\nFN:Cy\r\nEND:VCARD\r\n");
    const VectorRows rows({folder / "in/a.vcf", folder / "in/big.vcf", folder / "in/c.vcf"});
    // Every document of a run, in one string.
    const auto convert = [&](OutputFormat format, unsigned jobs) {
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directory(folder / "out");
        RecordingHooks recorder;
        recorder.place = Place(OutputFolder::Chosen, folder / "out");
        ConversionHooks hooks = recorder.Conversion();
        hooks.format = format;
        hooks.jobs = jobs;
        ConvertVCFToSingleXML(folder / "out/output.xml", rows, hooks);
        const std::unique_ptr<RowPipeline> pipeline = PerFilePipeline(rows, rows.Count(), hooks);
        hooks.pipeline = pipeline.get();
        for (std::size_t row = 1; row <= rows.Count(); ++row) {
            ConvertVCFFileToXML(rows.PathAt(row), hooks);
        }
        EXPECT_EQ(recorder.reports, std::vector<std::string>{});
        std::string documents;
        for (const char* name : {"output.xml", "a.xml", "big.xml", "c.xml"}) {
            documents += ReadBytes(folder / ("out/" + std::string(name)));
        }
        return documents;
    };
    for (const OutputFormat format :
         {OutputFormat::Classic, OutputFormat::Standard, OutputFormat::XCard}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string alone = convert(format, 1);
        ASSERT_GT(alone.size(), std::size_t{2} << 20);
        sys::ScopedCalls restore;
        sys::Current().open = OpenCountingScratchFiles;
        for (const bool refused : {false, true}) {
            scratchFilesRefused = refused;
            scratchFilesOpened = 0;
            EXPECT_TRUE(convert(format, 3) == alone) << refused;
            EXPECT_EQ(scratchFilesOpened > 0, !refused);
        }
        EXPECT_EQ(std::filesystem::is_empty(folder / "tmp"), true);
    }
}

// Each document written tells how many sources gave it contacts and how many contacts it
// holds: a record per card, or per source in the classic record, whose empty record is no
// contact. The same on one thread and on several, with targets new (linked when written
// ahead) and already there, and through a transform.
TEST(Conversions, TellTheSourcesAndContactsOfEachDocumentWritten) {
    struct Case {
        const char* name;
        OutputFormat format;
        bool transform;
        std::vector<std::string> perFile;
        std::string combined;
    };
    const Case cases[] = {
        {"classic", OutputFormat::Classic, false, {"1 1", "1 1", "0 0"}, "2 2"},
        {"standard", OutputFormat::Standard, false, {"1 1", "1 2"}, "2 3"},
        {"xcard", OutputFormat::XCard, false, {"1 1", "1 2"}, "2 3"},
        {"transformed", OutputFormat::Classic, true, {"1 1", "1 2"}, "2 3"},
    };
    for (const Case& c : cases) {
        for (const unsigned jobs : {1U, 3U}) {
            SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
            TempFolder folder;
            WriteBytes(folder / "a.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
            WriteBytes(folder / "two.vcf",
                       "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:C\r\nEND:VCARD\r\n");
            WriteBytes(folder / "none.vcf", "X-NOTE:no card here\r\n");
            const VectorRows rows({folder / "a.vcf", folder / "two.vcf", folder / "none.vcf"});
            RecordingHooks recorder;
            recorder.place = Place(OutputFolder::BesideSource);
            RunHooks hooks = recorder.Run();
            std::vector<std::string> written;
            hooks.conversion.written = [&written](std::size_t sources, std::size_t contacts) {
                written.push_back(std::to_string(sources) + " " + std::to_string(contacts));
            };
            hooks.conversion.jobs = jobs;
            hooks.format = [&c] { return c.format; };
            hooks.transform = [&c]() -> std::shared_ptr<const DocumentTransform> {
                return c.transform ? std::make_shared<MarkingTransform>() : nullptr;
            };
            ConversionRun run;
            recorder.mode = ConversionMode::PerFile;
            for (const char* targets : {"new", "there"}) {
                written.clear();
                run.Start(rows, hooks);
                EXPECT_EQ(written, c.perFile) << targets;
            }
            written.clear();
            recorder.mode = ConversionMode::Combined;
            run.Start(rows, hooks);
            EXPECT_EQ(written, std::vector<std::string>{c.combined});
        }
    }
}

// Within one run (which keeps the set of written targets) a second row whose target is
// already written is refused, whatever spelling names it.
TEST(ConvertVCFFileToXML, RefusesATargetAlreadyWrittenInThisRun) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:First\n");
    WriteBytes(folder / "a.VCF", "FN:Second\n");
    std::filesystem::create_directory_symlink(folder.Path(), folder / "alias");
    RecordingHooks recorder;
    recorder.place = Place(OutputFolder::BesideSource);
    WrittenTargets written;
    ConversionHooks hooks = recorder.Conversion();
    hooks.writtenTargets = &written;
    for (const std::string& source : {folder / "a.vcf", folder / "a.VCF", folder / "alias/a.vcf"}) {
        ConvertVCFFileToXML(source, hooks);
    }
    EXPECT_EQ(ReadBytes(folder / "a.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>First</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{
                                    Report("Already written in this run: " + folder / "a.xml",
                                           location::kConvertVCFFileToXML, 100),
                                    Report("Already written in this run: " + folder / "alias/a.xml",
                                           location::kConvertVCFFileToXML, 100)}));
}

// Another run may free a file this run wrote, and its inode number come back under another
// name: only the same file under the same entry, by whatever path, was written.
TEST(WrittenTargets, MatchesAFileByItsIdentityAndItsEntry) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "out");
    std::filesystem::create_directory_symlink(folder / "out", folder / "alias");
    WrittenTargets written;
    const FileIdentity file{5, 77};
    written.Add(file, folder / "out/a.xml");
    EXPECT_TRUE(written.Contains(file, folder / "out/a.xml"));
    EXPECT_TRUE(written.Contains(file, folder / "alias/a.xml"));
    EXPECT_FALSE(written.Contains(file, folder / "out/b.xml"));
    EXPECT_FALSE(written.Contains(file, folder / "a.xml"));
    EXPECT_FALSE(written.Contains(FileIdentity{5, 78}, folder / "out/a.xml"));
}

TEST(ConvertVCFToSingleXML, RowsAddedDuringTheWalkLowerTheShareButAreNotConverted) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    VectorRows rows({folder / "a.vcf", folder / "a.vcf"});
    RecordingHooks recorder;
    recorder.onYield = [&] { rows.Add(folder / "a.vcf"); };
    ConvertVCFToSingleXML(folder / "output.xml", rows, recorder.Conversion());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"50", "Processing: a.vcf", "yield", "66",
                                                         "Processing: a.vcf", "yield"}));
    const std::string record = "<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n";
    EXPECT_EQ(ReadBytes(folder / "output.xml"), "<xml>\r\n" + record + record + "</xml>\r\n");
}

}  // namespace
}  // namespace tolvanex
