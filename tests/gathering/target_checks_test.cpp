#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "file_rows.h"
#include "folder_calls.h"
#include "target_checks.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class TargetChecksTest : public ::testing::Test {
  protected:
    TargetChecksTest() {
        WriteBytes(folder_ / "cards/a.vcf", "FN:A\n");
        WriteBytes(folder_ / "cards/b.vcf", "FN:B\n");
        fs::create_directories(folder_ / "out");
    }

    OutputPlace Out(const std::string& folder) const { return {.chosenFolder = folder_ / folder}; }

    TempFolder folder_;
    VectorRows rows_{{folder_ / "cards/a.vcf", folder_ / "cards/b.vcf"}};
};

TEST_F(TargetChecksTest, PassesTargetsThatAreNoSourceAndNoOtherRowsTarget) {
    const TargetCheck check = CheckTargets(rows_, Out("out"), kXmlExtension);
    EXPECT_TRUE(check);
    EXPECT_EQ(check.refusal, TargetRefusal::None);
    EXPECT_TRUE(CheckCombinedTarget(rows_, folder_ / "out/output.xml"));
}

// A target that is a hard link to a source has another path but is the source itself.
TEST_F(TargetChecksTest, RefusesAPerFileTargetThatIsAHardLinkToASource) {
    fs::create_hard_link(folder_ / "cards/a.vcf", folder_ / "out/b.xml");
    const TargetCheck check = CheckTargets(rows_, Out("out"), kXmlExtension);
    EXPECT_EQ(check.refusal, TargetRefusal::PerFileOverASource);
    EXPECT_EQ(check.target, folder_ / "out/b.xml");
    EXPECT_EQ(check.source, folder_ / "cards/b.vcf");
    EXPECT_EQ(ReadBytes(folder_ / "cards/a.vcf"), "FN:A\n");
}

// The targets are named with the extension of the run's format: the same files are checked
// that the run would write.
TEST_F(TargetChecksTest, ChecksTheTargetsUnderTheFormatsExtension) {
    fs::create_hard_link(folder_ / "cards/a.vcf", folder_ / "out/b.csv");
    EXPECT_TRUE(CheckTargets(rows_, Out("out"), kXmlExtension));
    const TargetCheck check = CheckTargets(rows_, Out("out"), ".csv");
    EXPECT_EQ(check.refusal, TargetRefusal::PerFileOverASource);
    EXPECT_EQ(check.target, folder_ / "out/b.csv");
    EXPECT_EQ(check.source, folder_ / "cards/b.vcf");
}

TEST_F(TargetChecksTest, RefusesACombinedTargetThatIsAHardLinkToASource) {
    fs::create_hard_link(folder_ / "cards/b.vcf", folder_ / "out/output.xml");
    const TargetCheck check = CheckCombinedTarget(rows_, folder_ / "out/../out/output.xml");
    EXPECT_EQ(check.refusal, TargetRefusal::CombinedOverASource);
    EXPECT_EQ(check.target, folder_ / "out/../out/output.xml");
    EXPECT_EQ(check.source, folder_ / "cards/b.vcf");
}

// Targets that do not exist yet are told apart by their folder's identity and their name,
// so one folder reached through a link is still one folder.
TEST_F(TargetChecksTest, RefusesTwoRowsWritingOneNewFileThroughAFolderLink) {
    WriteBytes(folder_ / "deep/a.vcf", "FN:C\n");
    const VectorRows rows({folder_ / "cards/a.vcf", folder_ / "deep/a.vcf"});
    OutputPlace beside;
    beside.folder = OutputFolder::BesideSource;
    EXPECT_TRUE(CheckTargets(rows, beside, kXmlExtension));

    fs::create_directory_symlink(folder_ / "cards", folder_ / "alias");
    const VectorRows aliased({folder_ / "cards/a.vcf", folder_ / "alias/a.vcf"});
    const TargetCheck check = CheckTargets(aliased, beside, kXmlExtension);
    EXPECT_EQ(check.refusal, TargetRefusal::TwoRowsOneTarget);
    EXPECT_EQ(check.target, folder_ / "alias/a.xml");
    EXPECT_EQ(check.source, folder_ / "alias/a.vcf");
    EXPECT_EQ(check.earlierSource, folder_ / "cards/a.vcf");
}

// The status of every path is asked through the folder-call seam: a file that the system
// reports as the source's own inode is the source.
TEST_F(TargetChecksTest, TellsFilesByTheStatusTheSystemReports) {
    sys::ScopedFolderCalls restore;
    static struct stat source {};
    ASSERT_EQ(::stat((folder_ / "cards/a.vcf").c_str(), &source), 0);
    sys::CurrentFolderCalls().fstatat = [](int folder, const char* path, struct stat* status,
                                           int flags) {
        const int result = ::fstatat(folder, path, status, flags);
        if (result == 0 && std::string(path).ends_with("/out/a.xml")) {
            status->st_dev = source.st_dev;
            status->st_ino = source.st_ino;
        }
        return result;
    };
    WriteBytes(folder_ / "out/a.xml", "old");
    const TargetCheck check = CheckTargets(rows_, Out("out"), kXmlExtension);
    EXPECT_EQ(check.refusal, TargetRefusal::PerFileOverASource);
    EXPECT_EQ(check.source, folder_ / "cards/a.vcf");
}

}  // namespace
}  // namespace tolvanex
