#include "file_ops.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "error_trap.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::FailureOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

std::size_t EntriesIn(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(WriteTextFile, WritesTheTextAndOneLineEndReplacingALongerFile) {
    TempFolder folder;
    const std::string target = folder / "out.xml";
    WriteBytes(target, std::string(5000, 'x'));
    WriteTextFile(target, "<xml>\r\n</xml>");
    EXPECT_EQ(ReadBytes(target), "<xml>\r\n</xml>\r\n");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(WriteTextFile, RefusalsLeaveTheTargetAsItWas) {
    TempFolder folder;
    WriteBytes(folder / "readonly.xml", "old");
    ::chmod((folder / "readonly.xml").c_str(), 0444);
    std::filesystem::create_directory(folder / "sub.xml");
    struct Case {
        std::string path;
        const char* description;
    };
    const Case cases[] = {
        {folder / "readonly.xml", "Permission denied"},
        {folder / "sub.xml", "Is a directory"},
        {folder / "missing/out.xml", "No such file or directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf([&] { WriteTextFile(c.path, "new"); }), c.description) << c.path;
    }
    EXPECT_EQ(ReadBytes(folder / "readonly.xml"), "old");
    EXPECT_EQ(EntriesIn(folder.Path()), 2u);
}

TEST(WriteTextFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempFolder folder;
    const std::string target = folder / "out.xml";
    WriteBytes(target, "old content");
    {
        sys::ScopedCalls restore;
        sys::Current().write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        EXPECT_EQ(FailureOf([&] { WriteTextFile(target, "new"); }), "No space left on device");
    }
    {
        sys::ScopedCalls restore;
        sys::Current().rename = [](const char*, const char*) -> int {
            errno = EXDEV;
            return -1;
        };
        EXPECT_EQ(FailureOf([&] { WriteTextFile(target, "new"); }), "Invalid cross-device link");
    }
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(WriteTextFile, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    TempFolder folder;
    const std::string target = folder / "out.xml";
    WriteBytes(target, "old content");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string failure = FailureOf([&] { WriteTextFile(target, std::string(10000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(failure, "File too large");
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(WriteTextFile, KeepsTheModeOfTheFileItReplacesAndWritesThroughALink) {
    TempFolder folder;
    WriteBytes(folder / "real.xml", "old");
    ::chmod((folder / "real.xml").c_str(), 0640);
    std::filesystem::create_symlink(folder / "real.xml", folder / "link.xml");
    WriteTextFile(folder / "link.xml", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.xml"));
    EXPECT_EQ(ReadBytes(folder / "real.xml"), "new\r\n");
    struct stat info {};
    ::stat((folder / "real.xml").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(RemoveFile, RemovesReadOnlyFilesYieldsFirstAndNeverFails) {
    TempFolder folder;
    WriteBytes(folder / "ro.xml", "x");
    ::chmod((folder / "ro.xml").c_str(), 0444);
    int yields = 0;
    const auto yield = [&yields] { ++yields; };
    RemoveFile(folder / "ro.xml", yield);
    EXPECT_FALSE(std::filesystem::exists(folder / "ro.xml"));
    RemoveFile(folder / "missing.xml", yield);
    RemoveFile(folder.Path(), yield);
    EXPECT_EQ(yields, 3);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
    EXPECT_EQ(FailureOf([&] { ForceDeleteFile(folder / "missing.xml"); }),
              "No such file or directory");
}

}  // namespace
}  // namespace tolvanex
