#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "add_folder.h"
#include "folder_calls.h"
#include "paths.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

using Names = std::vector<std::string>;

// A temporary tree to scan. Folders are given, and results shown, relative to the tree.
class FolderScanTest : public ::testing::Test {
  protected:
    FolderScanTest() {
        hooks_.reporter.show = [this](const std::string& message) { reports_.push_back(message); };
    }

    void MakeFolders(const Names& folders) {
        for (const std::string& folder : folders) {
            fs::create_directories(tree_ / folder);
        }
    }

    FolderList Scan(const Names& start, Depth depth) {
        FolderList folders;
        for (const std::string& folder : start) {
            folders.push_back(tree_ / folder);
        }
        GetSubDirectories2016(folders, depth, hooks_);
        for (std::string& folder : folders) {
            if (folder.starts_with(tree_.Path() + "/")) {
                folder.erase(0, tree_.Path().size() + 1);
            }
        }
        return folders;
    }

    TempFolder tree_;
    Names reports_;
    ScanHooks hooks_;
};

struct LayoutCase {
    const char* name;
    Names folders;
    Names files;
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    Names start;
    Depth depth;
    Names expected;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ScanLayout : public FolderScanTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ScanLayout, ListsQualifyingFoldersLevelByLevel) {
    const LayoutCase& layout = GetParam();
    MakeFolders(layout.folders);
    for (const std::string& file : layout.files) {
        WriteBytes(tree_ / file, "x");
    }
    for (const auto& [link, target] : layout.links) {
        fs::create_directory_symlink(tree_ / target, tree_ / link);
    }
    EXPECT_EQ(Scan(layout.start, layout.depth), layout.expected);
    EXPECT_EQ(reports_, Names{});
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScanLayout,
    ::testing::Values(LayoutCase{"BreadthFirst",
                                 {"Data/A/A1", "Data/B"},
                                 {},
                                 {},
                                 {"Data/"},
                                 Depth::WholeTree,
                                 {"Data/", "Data/A/", "Data/B/", "Data/A/A1/"}},
                      LayoutCase{"FirstLevelOnly",
                                 {"Data/A/A1", "Data/B"},
                                 {},
                                 {},
                                 {"Data/"},
                                 Depth::OneLevel,
                                 {"Data/", "Data/A/", "Data/B/"}},
                      LayoutCase{"EntriesShareEachLevel",
                                 {"P/p1/p2", "Q/q1"},
                                 {},
                                 {},
                                 {"P/", "Q/"},
                                 Depth::WholeTree,
                                 {"P/", "Q/", "P/p1/", "Q/q1/", "P/p1/p2/"}},
                      LayoutCase{"UpperCasedNameThenBytes",
                                 {"Data/b", "Data/A", "Data/_x", "Data/C", "Data/a"},
                                 {},
                                 {},
                                 {"Data/"},
                                 Depth::OneLevel,
                                 {"Data/", "Data/A/", "Data/a/", "Data/b/", "Data/C/", "Data/_x/"}},
                      LayoutCase{"HiddenFolderIsScanned",
                                 {"Data/.x/y"},
                                 {},
                                 {},
                                 {"Data/"},
                                 Depth::WholeTree,
                                 {"Data/", "Data/.x/", "Data/.x/y/"}},
                      LayoutCase{"FilesAreNoFolders",
                                 {"Data/A"},
                                 {"Data/f.txt", "Data/A/g"},
                                 {},
                                 {"Data/"},
                                 Depth::WholeTree,
                                 {"Data/", "Data/A/"}},
                      LayoutCase{"EntryThatIsNoFolderStays",
                                 {"Data/A"},
                                 {"file"},
                                 {},
                                 {"gone/", "file/", "Data/"},
                                 Depth::WholeTree,
                                 {"gone/", "file/", "Data/", "Data/A/"}},
                      LayoutCase{"SymlinkToAncestorEnds",
                                 {"a/b"},
                                 {},
                                 {{"a/b/link", "a"}},
                                 {"a/"},
                                 Depth::WholeTree,
                                 {"a/", "a/b/"}},
                      LayoutCase{"SecondWayIntoAFolderIsLeftOut",
                                 {"R/A/x"},
                                 {},
                                 {{"R/L", "R/A"}},
                                 {"R/"},
                                 Depth::WholeTree,
                                 {"R/", "R/A/", "R/A/x/"}},
                      LayoutCase{"SymlinkedFolderIsFollowed",
                                 {"R", "Outside/sub"},
                                 {},
                                 {{"R/L", "Outside"}},
                                 {"R/"},
                                 Depth::WholeTree,
                                 {"R/", "R/L/", "R/L/sub/"}},
                      LayoutCase{"DanglingLinkIsNoFolder",
                                 {"R"},
                                 {},
                                 {{"R/dead", "nothing"}},
                                 {"R/"},
                                 Depth::WholeTree,
                                 {"R/"}},
                      LayoutCase{
                          "EveryNameIsTaken",
                          {"Data/bad\xff/in", "Data/q?x/in", "Data/tab\tx", "Data/\xc2\x85x",
                           "Data/del\x7f", "Data/Ünïcødé/in", "Data/日本", "Data/zz"},
                          {},
                          {},
                          {"Data/"},
                          Depth::WholeTree,
                          {"Data/", "Data/bad\xff/", "Data/del\x7f/", "Data/q?x/", "Data/tab\tx/",
                           "Data/zz/", "Data/\xc2\x85x/", "Data/Ünïcødé/", "Data/日本/",
                           "Data/bad\xff/in/", "Data/q?x/in/", "Data/Ünïcødé/in/"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

std::string refusedPath;
int refusal = 0;

DIR* RefusingOpendir(const char* path) {
    if (refusedPath == path) {
        errno = refusal;
        return nullptr;
    }
    return ::opendir(path);
}

TEST_F(FolderScanTest, RefusedOrVanishedListingDropsTheFolderAndOtherFailuresKeepIt) {
    struct Case {
        const char* refused;
        int error;
        Names expected;
    };
    const Case cases[] = {
        {"Data/A/", EACCES, {"Data/", "Data/B/"}},
        {"Data/A/", EPERM, {"Data/", "Data/B/"}},
        {"Data/A/", ENOENT, {"Data/", "Data/B/"}},
        {"Data/A/", EIO, {"Data/", "Data/A/", "Data/B/"}},
        {"Data/", EACCES, {}},
        {"Data/", EMFILE, {"Data/"}},
    };
    MakeFolders({"Data/A/A1", "Data/B"});
    const sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().opendir = RefusingOpendir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + " " + std::to_string(c.error));
        refusedPath = tree_ / c.refused;
        refusal = c.error;
        EXPECT_EQ(Scan({"Data/"}, Depth::WholeTree), c.expected);
    }
    EXPECT_EQ(reports_, Names{});
}

// One call of the folder seam that fails, once, with an error for one folder.
enum class FailingCall { Opendir, Readdir, Fstat, StatusByPath };

struct Fault {
    FailingCall call;
    std::string path;
    int error;
    DIR* openedDir = nullptr;
};
Fault fault;

bool Fires(FailingCall call, bool onThisFolder) {
    if (fault.call != call || !onThisFolder) {
        return false;
    }
    fault.path.clear();
    fault.openedDir = nullptr;
    errno = fault.error;
    return true;
}

DIR* FaultyOpendir(const char* path) {
    if (Fires(FailingCall::Opendir, fault.path == path)) {
        return nullptr;
    }
    DIR* dir = ::opendir(path);
    if (fault.path == path) {
        fault.openedDir = dir;
    }
    return dir;
}

dirent* FaultyReaddir(DIR* dir) {
    return Fires(FailingCall::Readdir, dir == fault.openedDir) ? nullptr : ::readdir(dir);
}

int FaultyFstat(int fd, struct stat* status) {
    const bool onThisFolder = fault.openedDir != nullptr && fd == ::dirfd(fault.openedDir);
    return Fires(FailingCall::Fstat, onThisFolder) ? -1 : ::fstat(fd, status);
}

int FaultyFstatat(int dirFd, const char* path, struct stat* status, int flags) {
    const bool onThisFolder = dirFd == AT_FDCWD && fault.path == path;
    return Fires(FailingCall::StatusByPath, onThisFolder) ? -1
                                                          : ::fstatat(dirFd, path, status, flags);
}

struct FolderErrorCase {
    const char* name;
    FailingCall call;
    const char* path;
    int error;
    Names expected;
    Names folderErrors;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const FolderErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderErrorTest : public FolderScanTest,
                        public ::testing::WithParamInterface<FolderErrorCase> {};

TEST_P(FolderErrorTest, EveryFolderThatCannotBeEnteredOrListedIsPassedOn) {
    const FolderErrorCase& c = GetParam();
    MakeFolders({"Data/A/A1", "Data/B"});
    Names folderErrors;
    hooks_.folderError = [&](const std::string& folder, const std::string& description) {
        folderErrors.push_back(folder.substr(tree_.Path().size() + 1) + ": " + description);
    };
    const sys::ScopedFolderCalls restore;
    sys::FolderCalls& calls = sys::CurrentFolderCalls();
    calls.opendir = FaultyOpendir;
    calls.readdir = FaultyReaddir;
    calls.fstat = FaultyFstat;
    calls.fstatat = FaultyFstatat;
    fault = {c.call, tree_ / c.path, c.error};
    EXPECT_EQ(Scan({"Data/"}, Depth::WholeTree), c.expected);
    EXPECT_EQ(folderErrors, c.folderErrors);
    EXPECT_EQ(reports_, Names{});
}

INSTANTIATE_TEST_SUITE_P(Failures, FolderErrorTest,
                         ::testing::Values(FolderErrorCase{"RefusedSubFolderIsLeftOut",
                                                           FailingCall::Opendir,
                                                           "Data/A/",
                                                           EACCES,
                                                           {"Data/", "Data/B/"},
                                                           {"Data/A: Permission denied"}},
                                           FolderErrorCase{"RefusedTopFolderIsLeftOut",
                                                           FailingCall::Opendir,
                                                           "Data/",
                                                           EACCES,
                                                           {},
                                                           {"Data: Permission denied"}},
                                           FolderErrorCase{"UnreadableSubFolderStays",
                                                           FailingCall::Opendir,
                                                           "Data/A/",
                                                           EIO,
                                                           {"Data/", "Data/A/", "Data/B/"},
                                                           {"Data/A: Input/output error"}},
                                           FolderErrorCase{"ListingThatBreaksOffStays",
                                                           FailingCall::Readdir,
                                                           "Data/",
                                                           EIO,
                                                           {"Data/"},
                                                           {"Data: Input/output error"}},
                                           FolderErrorCase{
                                               "FolderWithoutStatusStays",
                                               FailingCall::Fstat,
                                               "Data/B/",
                                               EIO,
                                               {"Data/", "Data/A/", "Data/B/", "Data/A/A1/"},
                                               {"Data/B: Input/output error"}},
                                           FolderErrorCase{"TopFolderOutOfReachStays",
                                                           FailingCall::StatusByPath,
                                                           "Data/",
                                                           EACCES,
                                                           {"Data/"},
                                                           {"Data: Permission denied"}},
                                           FolderErrorCase{"FoundFolderWithoutStatusIsLeftOut",
                                                           FailingCall::StatusByPath,
                                                           "Data/B",
                                                           EIO,
                                                           {"Data/", "Data/A/", "Data/A/A1/"},
                                                           {"Data/B: Input/output error"}},
                                           FolderErrorCase{"MissingTopFolderIsNoFailure",
                                                           FailingCall::StatusByPath,
                                                           "Data/",
                                                           ENOENT,
                                                           {"Data/"},
                                                           {}}),
                         [](const ::testing::TestParamInfo<FolderErrorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FolderScanTest, CollectingFromARefusedFolderAddsNothingAndPassesItOn) {
    WriteBytes(tree_ / "Data/a.vcf", "x");
    WriteBytes(tree_ / "Data/A/b.vcf", "x");
    Names added;
    Names folderErrors;
    hooks_.folderError = [&](const std::string& folder, const std::string& description) {
        folderErrors.push_back(folder + ": " + description);
    };
    const sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().opendir = FaultyOpendir;
    for (const char* refused : {"Data/", "Data/A/"}) {
        SCOPED_TRACE(refused);
        added.clear();
        folderErrors.clear();
        fault = {FailingCall::Opendir, tree_ / refused, EACCES};
        CollectFolderFiles(tree_ / "Data", "*.vcf", hooks_,
                           [&](std::string path) { added.push_back(std::move(path)); });
        const std::string folder(WithoutTrailingSeparators(tree_ / refused));
        EXPECT_EQ(added, refused == std::string("Data/") ? Names{} : Names{tree_ / "Data/a.vcf"});
        EXPECT_EQ(folderErrors, Names{folder + ": Permission denied"});
    }
    EXPECT_EQ(reports_, Names{});
}

// A folder that vanishes while the scan looks at it drops out of the scan, passed on under
// its own name, wherever the scan is; no report goes out without a folder's name.
TEST_F(FolderScanTest, FolderVanishingOutsideAListingDropsOutUnderItsName) {
    // Yields for Data holding A and B: 1 open Data, 2 and 3 list A and B, 4 open A, 5 open B,
    // 6 and 7 append A and B.
    struct Case {
        const char* name;
        int atYield;
        const char* vanishing;
        Names expected;
    };
    const Case cases[] = {
        {"OpeningTheFirstFolder", 1, "Data", {}},
        {"OpeningTheFirstSubFolder", 4, "Data/A", {"Data/", "Data/B/"}},
        {"OpeningAfterAListing", 5, "Data/B", {"Data/", "Data/A/"}},
        {"AppendingAFoundFolder", 7, "Data/B", {"Data/", "Data/A/"}},
    };
    Names folderErrors;
    hooks_.folderError = [&](const std::string& folder, const std::string& description) {
        folderErrors.push_back(folder.substr(tree_.Path().size() + 1) + ": " + description);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree_ / "Data");
        MakeFolders({"Data/A", "Data/B"});
        reports_.clear();
        folderErrors.clear();
        int yields = 0;
        hooks_.yield = [&] {
            if (++yields == c.atYield) {
                fs::remove_all(tree_ / c.vanishing);
            }
        };
        EXPECT_EQ(Scan({"Data/"}, Depth::WholeTree), c.expected);
        EXPECT_EQ(folderErrors, Names{std::string(c.vanishing) + ": No such file or directory"});
        EXPECT_EQ(reports_, Names{});
    }
}

}  // namespace
}  // namespace tolvanex
