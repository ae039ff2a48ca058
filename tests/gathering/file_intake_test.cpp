#include "file_intake.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "test_helpers.h"
#include "vcard_reader.h"

namespace tolvanex {
namespace {

using testing::TempFolder;
using testing::WriteBytes;
using Rows = std::vector<std::string>;

TEST(AddDroppedPaths, FilesAsDroppedFoldersAsTheirWholeTree) {
    TempFolder folder;
    WriteBytes(folder / "A/a.vcf", "");
    WriteBytes(folder / "A/sub/s.doc", "");
    WriteBytes(folder / "A/~lock.vcf", "");
    WriteBytes(folder / "A/.hidden.vcf", "");
    WriteBytes(folder / "B/b.txt", "");
    WriteBytes(folder / "~x.doc", "");
    Rows rows;
    const auto add = [&rows](std::string path) { rows.push_back(std::move(path)); };
    AddDroppedPaths(
        {folder / "~x.doc", folder / "A", folder / "gone.vcf", folder / "B", folder / "~x.doc"},
        ScanHooks{.reporter = testing::FailingReporter()}, add);
    EXPECT_EQ(rows, (Rows{folder / "~x.doc", folder / "A/a.vcf", folder / "A/sub/s.doc",
                          folder / "B/b.txt", folder / "~x.doc"}));
}

TEST(AddDroppedPaths, NamesThatAreNotUtf8AreAddedByteForByte) {
    TempFolder folder;
    WriteBytes(folder / "F/\xff\xfe.vcf", "");
    WriteBytes(folder / "G\xe9/a\xe9.vcf", "");
    Rows rows;
    AddDroppedPaths({folder / "F/\xff\xfe.vcf", folder / "G\xe9"},
                    ScanHooks{.reporter = testing::FailingReporter()},
                    [&rows](std::string path) { rows.push_back(std::move(path)); });
    EXPECT_EQ(rows, (Rows{folder / "F/\xff\xfe.vcf", folder / "G\xe9/a\xe9.vcf"}));
}

// The command line's paths: a folder gives the files of its tree that match the pattern,
// "-" is standard input, and a relative path is taken from the working folder.
TEST(AddNamedPaths, FoldersByThePatternStandardInputAndPathsMadeAbsolute) {
    TempFolder folder;
    WriteBytes(folder / "A/a.vcf", "");
    WriteBytes(folder / "A/sub/b.VCF", "");
    WriteBytes(folder / "A/c.txt", "");
    WriteBytes(folder / "note.txt", "");
    Rows rows;
    AddNamedPaths({folder / "note.txt", "-", folder / "A/", "gone.vcf"}, "*.vcf",
                  ScanHooks{.reporter = testing::FailingReporter()},
                  [&rows](std::string path) { rows.push_back(std::move(path)); });
    EXPECT_EQ(rows, (Rows{folder / "note.txt", kStandardInputPath, folder / "A/a.vcf",
                          folder / "A/sub/b.VCF",
                          (std::filesystem::current_path() / "gone.vcf").string()}));
}

}  // namespace
}  // namespace tolvanex
