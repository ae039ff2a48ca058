#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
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

TEST(CollectFolderFiles, AFolderTooLongToScanStillHasItsFilesListed) {
    TempFolder tree;
    // T/<b...>/ is 260 characters: the scan keeps it in its list but does not open it, so
    // its files are not among those the scan saw.
    const std::size_t inT = tree.Path().size() + std::string("/T/").size();
    ASSERT_LE(inT, 250u) << "the temporary folder's path is too long for this test";
    const std::string closed(260 - inT - 1, 'b');
    for (const std::string& name :
         Names{"T/a.vcf", "T/" + closed + "/b.vcf", "T/" + closed + "/c.txt"}) {
        WriteBytes(tree / name, "x");
    }
    Names added;
    CollectFolderFiles(tree / "T", "*.vcf", ScanHooks{.reporter = testing::FailingReporter()},
                       [&](std::string path) { added.push_back(std::move(path)); });
    EXPECT_EQ(added, (Names{tree / "T/a.vcf", tree / ("T/" + closed + "/b.vcf")}));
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

std::string refusedFolder;

DIR* RefusingOpendir(const char* path) {
    if (refusedFolder == path) {
        errno = EACCES;
        return nullptr;
    }
    return ::opendir(path);
}

TEST(CollectFolderFiles, AFolderTooLongToScanThatCannotBeListedIsPassedOn) {
    TempFolder tree;
    const std::size_t inT = tree.Path().size() + std::string("/T/").size();
    ASSERT_LE(inT, 250u) << "the temporary folder's path is too long for this test";
    const std::string closed = "T/" + std::string(260 - inT - 1, 'b');
    WriteBytes(tree / "T/a.vcf", "x");
    WriteBytes(tree / (closed + "/b.vcf"), "x");
    Names added;
    Names folderErrors;
    ScanHooks hooks;
    hooks.reporter = testing::FailingReporter();
    hooks.folderError = [&](const std::string& folder, const std::string& description) {
        folderErrors.push_back(folder + ": " + description);
    };
    const sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().opendir = RefusingOpendir;
    refusedFolder = tree / closed + "/";
    CollectFolderFiles(tree / "T", "*.vcf", hooks,
                       [&](std::string path) { added.push_back(std::move(path)); });
    EXPECT_EQ(added, Names{tree / "T/a.vcf"});
    EXPECT_EQ(folderErrors, Names{tree / closed + ": Permission denied"});
}

}  // namespace
}  // namespace tolvanex
