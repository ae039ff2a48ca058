#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "add_folder.h"
#include "folder_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

using Names = std::vector<std::string>;

TEST(CollectFolderFiles, AddsMatchingFilesFolderByFolderSkippingTildeAndArchiveHidden) {
    TempFolder tree;
    // ".h.vcf" is archive + hidden (34) and left out; ".r.vcf" is also read-only (35) and
    // ro.vcf is archive + read-only (33), both kept. A hidden folder is no hidden system
    // folder, so it is scanned; the folders are taken level by level.
    for (const char* name : {"T/a.vcf", "T/b.VCF", "T/c.txt", "T/~x.vcf", "T/.h.vcf", "T/.r.vcf",
                             "T/ro.vcf", "T/sub/d.vcf", "T/sub/~y.vcf", "T/sub/.h2.vcf",
                             "T/sub/deep/f.vcf", "T/.hidden/g.vcf", "T/B/e.vcf"}) {
        WriteBytes(tree / name, "x");
    }
    ::chmod((tree / "T/.r.vcf").c_str(), 0444);
    ::chmod((tree / "T/ro.vcf").c_str(), 0444);

    struct Case {
        const char* pattern;
        const char* folderSuffix;
        Names expected;
    };
    const Case cases[] = {
        {"*.vcf",
         "",
         {"T/.r.vcf", "T/a.vcf", "T/b.VCF", "T/ro.vcf", "T/.hidden/g.vcf", "T/B/e.vcf",
          "T/sub/d.vcf", "T/sub/deep/f.vcf"}},
        {"*.*",
         "",
         {"T/.r.vcf", "T/a.vcf", "T/b.VCF", "T/c.txt", "T/ro.vcf", "T/.hidden/g.vcf", "T/B/e.vcf",
          "T/sub/d.vcf", "T/sub/deep/f.vcf"}},
        // A folder that already ends in the separator (as the root "/" does) still gives
        // paths with single separators.
        {"*.vcf",
         "/",
         {"T/.r.vcf", "T/a.vcf", "T/b.VCF", "T/ro.vcf", "T/.hidden/g.vcf", "T/B/e.vcf",
          "T/sub/d.vcf", "T/sub/deep/f.vcf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.folderSuffix);
        Names expected;
        for (const std::string& name : c.expected) {
            expected.push_back(tree / name);
        }
        Names added;
        Names reports;
        ScanHooks hooks;
        hooks.reporter.show = [&](const std::string& m) { reports.push_back(m); };
        CollectFolderFiles(tree / "T" + c.folderSuffix, c.pattern, hooks,
                           [&](std::string path) { added.push_back(std::move(path)); });
        EXPECT_EQ(added, expected);
        EXPECT_EQ(reports, Names{});
    }
}

// Names that Windows would not allow are ordinary on Linux, and so are deep trees: every
// file is taken.
TEST(CollectFolderFiles, TakesEveryFileWhateverItsFoldersNamesAndDepth) {
    TempFolder tree;
    std::string deep = "T";
    for (int level = 0; level < 300; ++level) {
        deep += "/d";
    }
    for (const std::string& name : Names{"T/what?/a.vcf", "T/latin\xe9/b.vcf", "T/new\nline/c.vcf",
                                         "T/\x7f/e.vcf", deep + "/f.vcf"}) {
        WriteBytes(tree / name, "x");
    }
    Names added;
    CollectFolderFiles(tree / "T", "*.vcf", ScanHooks{.reporter = testing::FailingReporter()},
                       [&](std::string path) { added.push_back(std::move(path)); });
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added,
              (Names{tree / (deep + "/f.vcf"), tree / "T/latin\xe9/b.vcf",
                     tree / "T/new\nline/c.vcf", tree / "T/what?/a.vcf", tree / "T/\x7f/e.vcf"}));
}

// As a file system that leaves every entry's type to a look of its own.
dirent* UntypedReaddir(DIR* dir) {
    dirent* entry = ::readdir(dir);
    if (entry != nullptr) {
        entry->d_type = DT_UNKNOWN;
    }
    return entry;
}

TEST(CollectFolderFiles, ListingsWithoutEntryTypesGiveTheSameFiles) {
    TempFolder tree;
    for (const char* name : {"T/a.vcf", "T/.h.vcf", "T/.r.vcf", "T/sub/d.vcf", "T/dir.vcf/e.vcf"}) {
        WriteBytes(tree / name, "x");
    }
    ::chmod((tree / "T/.r.vcf").c_str(), 0444);
    fs::create_symlink(tree / "T/a.vcf", tree / "T/link.vcf");
    fs::create_symlink(tree / "T/missing", tree / "T/dead.vcf");
    fs::create_directory_symlink(tree / "T/sub", tree / "T/L");
    ASSERT_EQ(::mkfifo((tree / "T/pipe.vcf").c_str(), 0644), 0);
    const Names expected{tree / "T/.r.vcf", tree / "T/a.vcf", tree / "T/link.vcf",
                         tree / "T/dir.vcf/e.vcf", tree / "T/L/d.vcf"};
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "untyped");
        const sys::ScopedFolderCalls restore;
        if (!typed) {
            sys::CurrentFolderCalls().readdir = UntypedReaddir;
        }
        Names added;
        CollectFolderFiles(tree / "T", "*.vcf", ScanHooks{.reporter = testing::FailingReporter()},
                           [&](std::string path) { added.push_back(std::move(path)); });
        EXPECT_EQ(added, expected);
    }
}

// Makes `levels` folders of the name, each inside the one before, below the folder, with a
// file a.vcf in each, and returns the handle of the deepest: a path beyond PATH_MAX can be
// made only step by step.
int MakeChain(const std::string& folder, const std::string& name, int levels) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels; ++level) {
        EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        ::close(::openat(fd, "a.vcf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    return fd;
}

// Removes what MakeChain made, from the deepest folder up.
void RemoveChain(int deepest, const std::string& name, int levels) {
    int fd = deepest;
    for (int level = 0; level < levels; ++level) {
        ::unlinkat(fd, "a.vcf", 0);
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = parent;
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

// Only a folder whose path the system cannot open is left out, and it is reported by name.
TEST(CollectFolderFiles, ReportsTheFolderThatPassesTheSystemsPathLimit) {
    TempFolder tree;
    WriteBytes(tree / "T/a.vcf", "x");
    const std::string name(250, 'n');
    constexpr int kLevels = 20;
    const int deepest = MakeChain(tree / "T", name, kLevels);
    Names expected{tree / "T/a.vcf"};
    std::string folder = tree / "T/";
    std::string tooLong;
    for (int level = 0; level < kLevels && tooLong.empty(); ++level) {
        folder += name + "/";
        if (folder.size() >= PATH_MAX) {
            tooLong = folder.substr(0, folder.size() - 1);
        } else {
            expected.push_back(folder + "a.vcf");
        }
    }
    ASSERT_FALSE(tooLong.empty());
    Names added;
    Names folderErrors;
    ScanHooks hooks;
    hooks.reporter = testing::FailingReporter();
    hooks.folderError = [&](const std::string& folder, const std::string& description) {
        folderErrors.push_back(folder + ": " + description);
    };
    CollectFolderFiles(tree / "T", "*.vcf", hooks,
                       [&](std::string path) { added.push_back(std::move(path)); });
    RemoveChain(deepest, name, kLevels);
    EXPECT_EQ(added, expected);
    EXPECT_EQ(folderErrors, Names{tooLong + ": File name too long"});
}

}  // namespace
}  // namespace tolvanex
