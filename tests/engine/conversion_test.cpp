#include "conversion.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "error_locations.h"
#include "recording_hooks.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::Place;
using testing::ReadBytes;
using testing::RecordingHooks;
using testing::Report;
using testing::TempFolder;
using testing::WriteBytes;

constexpr char kEmptyDocument[] = "<xml>\r\n<contact>\r\n</contact>\r\n</xml>\r\n";

TEST(PerFileTargetPath, NamesTheTargetAfterTheSource) {
    struct Case {
        std::string source;
        OutputPlace place;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"/in/Ann.vcf", Place(true, "/out", false), "/out/Ann.xml"},
        {"/in/Ann.vcf", Place(true, "/out/", false), "/out/Ann.xml"},
        {"/in/Ann.vcf", Place(true, "/out/", true), "/out/Ann.xml"},
        {"/in/Ann.vcf", Place(false, "/out", true), "/in/Ann.xml"},
        {"/in/a.b.VCF", Place(false, "", true), "/in/a.b.xml"},
        {"/in/Ann", Place(false, "", true), "/in/Ann.xml"},
        {"/in/.vcf", Place(false, "", true), "/in/.vcf.xml"},
        {"/in/Ann.vcf", Place(false, "/out", false), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PerFileTargetPath(c.source, c.place), c.target) << c.source;
    }
}

TEST(CombinedTargetPath, UsesTheChosenFolderOrTheFirstRowsFolder) {
    const VectorRows rows({"/cards/a.vcf", "/other/b.vcf"});
    EXPECT_EQ(CombinedTargetPath(rows, Place(true, "/out/", false)), "/out/output.xml");
    EXPECT_EQ(CombinedTargetPath(rows, Place(true, "/out", true)), "/out/output.xml");
    EXPECT_EQ(CombinedTargetPath(rows, Place(false, "/out", true)), "/cards/output.xml");
    EXPECT_EQ(CombinedTargetPath(rows, Place(false, "/out", false)), "");
}

TEST(ProgressPercent, CutsTheFractionOfTheFloatingPointShare) {
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(2, 3), 66);
    EXPECT_EQ(ProgressPercent(3, 3), 100);
    EXPECT_EQ(ProgressPercent(29, 100), 28);
    EXPECT_EQ(ProgressPercent(70000, 70000), 100);
    EXPECT_THROW(ProgressPercent(1, 0), Failure);
}

TEST(ConvertVCFFileToXML, WritesOneRecordBesideTheSourceOrInTheChosenFolder) {
    TempFolder folder;
    WriteBytes(folder / "in/Ann.vcf",
               "BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEMAIL:a\r\nEMAIL:b\r\n");
    RecordingHooks recorder;
    recorder.place = Place(false, "", true);
    ConvertVCFFileToXML(folder / "in/Ann.vcf", recorder.Conversion());
    const std::string expected =
        "<xml>\r\n<contact>\r\n\t<FN>Ann</FN>\r\n\t<EMAIL>a</EMAIL>\r\n\t<EMAIL2>b</EMAIL2>\r\n"
        "</contact>\r\n</xml>\r\n";
    EXPECT_EQ(ReadBytes(folder / "in/Ann.xml"), expected);

    std::filesystem::create_directory(folder / "out");
    recorder.place = Place(true, folder / "out/", false);
    ConvertVCFFileToXML(folder / "in/missing.vcf", recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "out/missing.xml"), kEmptyDocument);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"yield", "yield"}));
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(ConvertVCFFileToXML, ReplacesAReadOnlyTargetAndConvertsASourceThatIsItsOwnTarget) {
    TempFolder folder;
    WriteBytes(folder / "old.xml", "stale");
    ::chmod((folder / "old.xml").c_str(), 0444);
    WriteBytes(folder / "old.vcf", "FN:New\n");
    WriteBytes(folder / "self.xml", "FN:Self\n");
    RecordingHooks recorder;
    recorder.place = Place(false, "", true);
    ConvertVCFFileToXML(folder / "old.vcf", recorder.Conversion());
    ConvertVCFFileToXML(folder / "self.xml", recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "old.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>New</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(ReadBytes(folder / "self.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>Self</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(ConvertVCFFileToXML, ReportsAFailedReadAndAFailedWriteAndGoesOn) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "cards.vcf");
    RecordingHooks recorder;
    recorder.place = Place(false, "", true);
    ConvertVCFFileToXML(folder / "cards.vcf", recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "cards.xml"), kEmptyDocument);

    recorder.place = Place(true, folder / "missing", false);
    WriteBytes(folder / "a.vcf", "FN:A\n");
    ConvertVCFFileToXML(folder / "a.vcf", recorder.Conversion());
    recorder.place = Place(false, "", false);
    ConvertVCFFileToXML(folder / "a.vcf", recorder.Conversion());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{
                  Report("Is a directory", location::kConvertVCFFileToXML, 102),
                  Report("No such file or directory", location::kConvertVCFFileToXML, 108),
                  Report("No such file or directory", location::kConvertVCFFileToXML, 108)}));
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

TEST(ConvertVCFToSingleXML, AFailedRowGetsAnEmptyRecordAndAFailedWriteKeepsTheOldFile) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    std::filesystem::create_directory(folder / "dir.vcf");
    WriteBytes(folder / "output.xml", "FN:Old\n");
    ::chmod((folder / "output.xml").c_str(), 0444);
    const VectorRows rows({folder / "a.vcf", folder / "dir.vcf", folder / "output.xml"});
    RecordingHooks recorder;
    ConvertVCFToSingleXML(folder / "output.xml", rows, recorder.Conversion());
    EXPECT_EQ(ReadBytes(folder / "output.xml"), "FN:Old\n");
    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{
                  Report("Is a directory", location::kConvertVCFToSingleXML, 112),
                  Report("Permission denied", location::kConvertVCFToSingleXML, 118)}));

    ::chmod((folder / "output.xml").c_str(), 0644);
    recorder.reports.clear();
    ConvertVCFToSingleXML(folder / "output.xml", rows, recorder.Conversion());
    // The old output.xml on the list is read before it is replaced.
    EXPECT_EQ(ReadBytes(folder / "output.xml"),
              "<xml>\r\n<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n<contact>\r\n</contact>\r\n"
              "<contact>\r\n\t<FN>Old</FN>\r\n</contact>\r\n</xml>\r\n");
    EXPECT_EQ(recorder.reports.size(), 1u);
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
