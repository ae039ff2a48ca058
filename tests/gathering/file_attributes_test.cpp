#include "file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folder_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::FailureOf;
using testing::TempFolder;
using testing::WriteBytes;

using namespace attribute;

struct AttributeCase {
    const char* name;
    const char* path;  // in the fixture tree
    int attributes;
};

// One tree holds an entry of every kind the mapping tells apart.
// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const AttributeCase& c, std::ostream* out) {
    *out << c.name;
}

class FileAttributesTest : public ::testing::TestWithParam<AttributeCase> {
  protected:
    static void SetUpTestSuite() {
        tree_ = std::make_unique<TempFolder>();
        const TempFolder& t = *tree_;
        WriteBytes(t / "file", "x");
        WriteBytes(t / "readonly", "x");
        ::chmod((t / "readonly").c_str(), 0444);
        WriteBytes(t / ".hidden", "x");
        WriteBytes(t / ".hiddenreadonly", "x");
        ::chmod((t / ".hiddenreadonly").c_str(), 0444);
        fs::create_directory(t / "folder");
        fs::create_directory(t / ".folder");
        fs::create_directory(t / "readonlyfolder");
        ::chmod((t / "readonlyfolder").c_str(), 0555);
        fs::create_directory_symlink(t / "folder", t / "folderlink");
        fs::create_directory_symlink(t / "folder", t / ".folderlink");
        fs::create_symlink(t / "file", t / "filelink");
        ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo((t / "readonlyfifo").c_str(), 0444), 0);
    }
    static void TearDownTestSuite() { tree_.reset(); }

    static std::unique_ptr<TempFolder> tree_;
};

std::unique_ptr<TempFolder> FileAttributesTest::tree_;

TEST_P(FileAttributesTest, FollowTheLinuxMapping) {
    EXPECT_EQ(FileAttributes(*tree_ / GetParam().path), GetParam().attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileAttributesTest,
    ::testing::Values(
        AttributeCase{"File", "file", kArchive},
        AttributeCase{"ReadOnlyFile", "readonly", kArchive | kReadOnly},
        AttributeCase{"HiddenFile", ".hidden", kArchive | kHidden},
        AttributeCase{"HiddenReadOnlyFile", ".hiddenreadonly", kArchive | kHidden | kReadOnly},
        AttributeCase{"Folder", "folder", kFolder},
        AttributeCase{"HiddenFolder", ".folder", kFolder | kHidden},
        AttributeCase{"ReadOnlyFolder", "readonlyfolder", kFolder | kReadOnly},
        AttributeCase{"SymlinkedFolder", "folderlink", kFolder | kReparsePoint},
        AttributeCase{"HiddenSymlinkedFolder", ".folderlink", kFolder | kHidden | kReparsePoint},
        // "folderlink/" names the folder, not the link.
        AttributeCase{"SymlinkedFolderWithSeparator", "folderlink/", kFolder},
        AttributeCase{"SymlinkedFile", "filelink", kArchive | kReparsePoint},
        AttributeCase{"Fifo", "fifo", 0}, AttributeCase{"ReadOnlyFifo", "readonlyfifo", kReadOnly}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) {
        return std::string(info.param.name);
    });

int RefusedStatus(int, const char*, struct stat*, int) {
    errno = EACCES;
    return -1;
}

TEST(FileAttributes, FailsWhenTheStatusCannotBeRead) {
    TempFolder tree;
    fs::create_symlink(tree / "missing", tree / "dangling");
    EXPECT_EQ(FailureOf([&] { FileAttributes(tree / "missing"); }), "No such file or directory");
    EXPECT_EQ(FailureOf([&] { FileAttributes(tree / "dangling"); }), "No such file or directory");
    EXPECT_EQ(FailureOf([] { FileAttributes(""); }), "No such file or directory");
    const sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().fstatat = RefusedStatus;
    EXPECT_EQ(FailureOf([&] { FileAttributes(tree.Path()); }), "Permission denied");
}

}  // namespace
}  // namespace tolvanex
