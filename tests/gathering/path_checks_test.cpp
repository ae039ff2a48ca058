#include "path_checks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "folder_calls.h"
#include "system_calls.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

using Check = std::optional<PathRefusal> (*)(const std::string& path);

// Seam entries that refuse as a permission would, or that fail a test when called.
int RefusedOpen(const char*, int, mode_t) {
    errno = EACCES;
    return -1;
}
DIR* RefusedOpendir(const char*) {
    errno = EACCES;
    return nullptr;
}
int RefusedFaccessat(int, const char*, int, int) {
    errno = EACCES;
    return -1;
}
int RefusedFstatat(int, const char*, struct stat*, int) {
    errno = EACCES;
    return -1;
}
int ReadOnlyAccess(const char*, int mode) {
    errno = EROFS;
    return (mode & W_OK) != 0 ? -1 : 0;
}

struct PathCase {
    const char* name;
    Check check;
    // Inside the test's folder, which holds cards/a.vcf, the folder out and the FIFO fifo.
    const char* path;
    // Makes the seam refuse; may be empty.
    void (*refuse)();
    // The path that the refusal names, inside the test's folder; null when the check passes.
    const char* refusedPath;
    const char* description;
};

const PathCase kPathCases[] = {
    {"SourceFile", CheckSourcePath, "cards/a.vcf", nullptr, nullptr, nullptr},
    {"SourceFolder", CheckSourcePath, "cards", nullptr, nullptr, nullptr},
    {"SourceMissing", CheckSourcePath, "cards/gone.vcf", nullptr, "cards/gone.vcf",
     "No such file or directory"},
    {"SourceFileThatDoesNotOpen", CheckSourcePath, "cards/a.vcf",
     [] { sys::Current().open = RefusedOpen; }, "cards/a.vcf", "Permission denied"},
    {"SourceFolderThatCannotBeListed", CheckSourcePath, "cards",
     [] { sys::CurrentFolderCalls().opendir = RefusedOpendir; }, "cards", "Permission denied"},
    // A FIFO is never opened by the check, so a refused open does not touch it.
    {"SourceFifoIsNotOpened", CheckSourcePath, "fifo", [] { sys::Current().open = RefusedOpen; },
     nullptr, nullptr},
    {"SourceFifoWithoutReadPermission", CheckSourcePath, "fifo",
     [] { sys::Current().faccessat = RefusedFaccessat; }, "fifo", "Permission denied"},
    {"OutputFolder", CheckOutputFolder, "out", nullptr, nullptr, nullptr},
    {"OutputFolderMissing", CheckOutputFolder, "gone", nullptr, "gone",
     "No such file or directory"},
    {"OutputFolderThatIsAFile", CheckOutputFolder, "cards/a.vcf", nullptr, "cards/a.vcf",
     "Not a directory"},
    {"OutputFolderWithoutStatus", CheckOutputFolder, "out",
     [] { sys::CurrentFolderCalls().fstatat = RefusedFstatat; }, "out", "Permission denied"},
    {"OutputFolderThatTakesNoFile", CheckOutputFolder, "out",
     [] { sys::Current().access = ReadOnlyAccess; }, "out", "Read-only file system"},
    {"Document", CheckDocumentPath, "out/all.xml", nullptr, nullptr, nullptr},
    {"DocumentInAMissingFolder", CheckDocumentPath, "gone/all.xml", nullptr, "gone",
     "No such file or directory"},
    {"DocumentUnderAFile", CheckDocumentPath, "cards/a.vcf/all.xml", nullptr, "cards/a.vcf",
     "Not a directory"},
    {"DocumentThatIsAFolder", CheckDocumentPath, "out", nullptr, "out", "Is a directory"},
    {"NewDocumentInAFolderThatTakesNoFile", CheckDocumentPath, "out/all.xml",
     [] { sys::Current().access = ReadOnlyAccess; }, "out", "Read-only file system"},
    // A document there is written over in place.
    {"DocumentThereInAFolderThatTakesNoFile", CheckDocumentPath, "cards/a.vcf",
     [] { sys::Current().access = ReadOnlyAccess; }, nullptr, nullptr},
};

class PathChecksTest : public ::testing::TestWithParam<PathCase> {};

INSTANTIATE_TEST_SUITE_P(Each, PathChecksTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(PathChecksTest, RefusesWithThePathAndTheSystemsDescription) {
    const PathCase& c = GetParam();
    TempFolder folder;
    WriteBytes(folder / "cards/a.vcf", "FN:A\n");
    std::filesystem::create_directory(folder / "out");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    sys::ScopedCalls restoreCalls;
    sys::ScopedFolderCalls restoreFolderCalls;
    if (c.refuse != nullptr) {
        c.refuse();
    }

    const std::optional<PathRefusal> refusal = c.check(folder / c.path);
    if (c.refusedPath == nullptr) {
        EXPECT_EQ(refusal, std::nullopt);
    } else {
        EXPECT_EQ(refusal, (PathRefusal{folder / c.refusedPath, c.description}));
    }
}

}  // namespace
}  // namespace tolvanex
