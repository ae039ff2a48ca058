#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "add_folder.h"
#include "file_attributes.h"
#include "folder_calls.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

using Names = std::vector<std::string>;

TEST(ListFiles, MatchesRegularFilesByPatternInUpperCasedOrder) {
    TempFolder folder;
    for (const char* name : {"a.vcf", "b.VCF", "c.txt", "noext", ".hidden.vcf", "readonly.vcf",
                             "é.vcf", "~lock.vcf"}) {
        WriteBytes(folder / name, "x");
    }
    ::chmod((folder / "readonly.vcf").c_str(), 0444);
    fs::create_directory(folder / "dir.vcf");
    fs::create_directory_symlink(folder / "dir.vcf", folder / "dirlink.vcf");
    fs::create_symlink(folder / "a.vcf", folder / "link.vcf");
    fs::create_symlink(folder / "missing", folder / "dead.vcf");
    // Reading a FIFO blocks until someone writes to it.
    ASSERT_EQ(::mkfifo((folder / "pipe.vcf").c_str(), 0644), 0);

    struct Case {
        const char* pattern;
        Names expected;
    };
    const Case cases[] = {
        {"*.vcf",
         {".hidden.vcf", "a.vcf", "b.VCF", "link.vcf", "readonly.vcf", "~lock.vcf", "é.vcf"}},
        {"*.*",
         {".hidden.vcf", "a.vcf", "b.VCF", "c.txt", "link.vcf", "noext", "readonly.vcf",
          "~lock.vcf", "é.vcf"}},
        {"*",
         {".hidden.vcf", "a.vcf", "b.VCF", "c.txt", "link.vcf", "noext", "readonly.vcf",
          "~lock.vcf", "é.vcf"}},
        {"?.VCF", {"a.vcf", "b.VCF", "é.vcf"}},
        {"noext.*", {"noext"}},
        {"*.TXT", {"c.txt"}},
        {"r*y.v?f", {"readonly.vcf"}},
        {"*o*k*", {"~lock.vcf"}},
        {"*.xml", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListFiles(folder.Path(), c.pattern), c.expected) << c.pattern;
        EXPECT_EQ(ListFiles(folder.Path() + "/", c.pattern), c.expected) << c.pattern;
    }
}

TEST(ListFiles, SortsByUpperCasedNameThenByBytes) {
    TempFolder folder;
    for (const char* name : {"b.vcf", "_.vcf", "a.vcf", "C.vcf", "A.vcf"}) {
        WriteBytes(folder / name, "x");
    }
    EXPECT_EQ(ListFiles(folder.Path(), "*.vcf"),
              (Names{"A.vcf", "a.vcf", "b.vcf", "C.vcf", "_.vcf"}));
}

TEST(ListFiles, ReturnsEveryOneOf230Files) {
    TempFolder folder;
    Names expected;
    for (int i = 0; i < 230; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.vcf", i);
        WriteBytes(folder / name, "x");
        expected.push_back(name);
    }
    WriteBytes(folder / "other.txt", "x");
    EXPECT_EQ(ListFiles(folder.Path(), "*.vcf"), expected);
}

DIR* RefusedOpendir(const char*) {
    errno = EACCES;
    return nullptr;
}

TEST(ListFiles, IsEmptyForAnEmptyMissingOrRefusedFolder) {
    TempFolder folder;
    fs::create_directory(folder / "empty");
    WriteBytes(folder / "full/a.vcf", "x");
    EXPECT_EQ(ListFiles(folder / "empty", "*.*"), Names{});
    EXPECT_EQ(ListFiles(folder / "missing", "*.*"), Names{});
    const sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().opendir = RefusedOpendir;
    EXPECT_EQ(ListFiles(folder / "full", "*.*"), Names{});
}

TEST(FileExists, IsTrueOnlyForAnExistingEntryThatIsNoFolder) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "x");
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder / "sub", folder / "sublink");
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {folder / "a.vcf", true}, {folder / "sub", false},    {folder / "sublink", false},
        {folder / "gone", false}, {folder / "a.vcf/", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
    }
}

}  // namespace
}  // namespace tolvanex
