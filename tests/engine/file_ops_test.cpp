#include "file_ops.h"
#include "stop_signals.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "error_trap.h"
#include "folder_calls.h"
#include "scratch_files.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::EntriesIn;
using testing::FailureOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

using Names = std::vector<std::string>;

bool IsUnnamedTemporary(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// A file system without unnamed temporary files.
int OpenWithoutUnnamedFiles(const char* path, int flags, mode_t mode) {
    if (IsUnnamedTemporary(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(path, flags, mode);
}

// A folder that takes no new file, holding files that may still be written.
int OpenInFolderThatTakesNoNewFile(const char* path, int flags, mode_t mode) {
    if (IsUnnamedTemporary(flags) || (flags & O_CREAT) != 0) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Writes the whole document, refusing a read-only target.
void WriteDocument(const std::string& path, std::string_view document) {
    DocumentWriter writer(path, ReadOnlyTarget::Refuse);
    writer.Append(document);
    writer.Commit();
}

enum class Temporary { Unnamed, Named };

std::string TemporaryName(const ::testing::TestParamInfo<Temporary>& info) {
    return info.param == Temporary::Unnamed ? "Unnamed" : "Named";
}

void PrintTo(Temporary temporary, std::ostream* out) {
    *out << (temporary == Temporary::Unnamed ? "Unnamed" : "Named");
}

class WriterTest : public ::testing::TestWithParam<Temporary> {
  protected:
    void SetUp() override {
        if (GetParam() == Temporary::Named) {
            sys::Current().open = OpenWithoutUnnamedFiles;
        }
    }

    sys::ScopedCalls restore_;
    TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(BothTemporaries, WriterTest,
                         ::testing::Values(Temporary::Unnamed, Temporary::Named), TemporaryName);

TEST_P(WriterTest, ReplacesALongerFileWithTheDocument) {
    const std::string target = folder_ / "out.xml";
    WriteBytes(target, std::string(5000, 'x'));
    WriteDocument(target, "<xml>\r\n</xml>\r\n");
    EXPECT_EQ(ReadBytes(target), "<xml>\r\n</xml>\r\n");
    EXPECT_EQ(EntriesIn(folder_.Path()), Names{"out.xml"});
}

TEST_P(WriterTest, NothingIsSeenBeforeCommitAndAnAbandonedDocumentLeavesNothing) {
    const std::string target = folder_ / "out.xml";
    WriteBytes(target, "old");
    const std::string record(100000, 'r');
    {
        DocumentWriter writer(target, ReadOnlyTarget::Refuse);
        for (int i = 0; i < 10; ++i) {
            writer.Append(record);
        }
        EXPECT_EQ(ReadBytes(target), "old");
    }
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(EntriesIn(folder_.Path()), Names{"out.xml"});

    DocumentWriter writer(target, ReadOnlyTarget::Refuse);
    writer.Append("<");
    writer.Append(record);
    writer.Append(">");
    EXPECT_EQ(ReadBytes(target), "old");
    writer.Commit();
    EXPECT_EQ(ReadBytes(target), "<" + record + ">");
    EXPECT_EQ(EntriesIn(folder_.Path()), Names{"out.xml"});
}

TEST_P(WriterTest, RefusalsLeaveTheTargetAsItWas) {
    WriteBytes(folder_ / "readonly.xml", "old");
    ::chmod((folder_ / "readonly.xml").c_str(), 0444);
    std::filesystem::create_directory(folder_ / "sub.xml");
    struct Case {
        std::string path;
        std::string failure;
    };
    const Case cases[] = {
        {folder_ / "readonly.xml", "Permission denied: " + folder_ / "readonly.xml"},
        {folder_ / "sub.xml", "Is a directory: " + folder_ / "sub.xml"},
        {folder_ / "missing/out.xml", "No such file or directory: " + folder_ / "missing/out.xml"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf([&] { WriteDocument(c.path, "new"); }), c.failure) << c.path;
    }
    EXPECT_EQ(ReadBytes(folder_ / "readonly.xml"), "old");
    EXPECT_EQ(EntriesIn(folder_.Path()), (Names{"readonly.xml", "sub.xml"}));
}

TEST_P(WriterTest, ReplacesAReadOnlyTargetWhenAskedTo) {
    const std::string target = folder_ / "readonly.xml";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0444);
    DocumentWriter writer(target, ReadOnlyTarget::Replace);
    writer.Append("new");
    writer.Commit();
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(EntriesIn(folder_.Path()), Names{"readonly.xml"});
}

TEST_P(WriterTest, ReplacesAPlantedLinkAndLeavesWhatItPointsTo) {
    WriteBytes(folder_ / "elsewhere/victim.vcf", "FN:Victim\n");
    std::filesystem::create_directory(folder_ / "out");
    std::filesystem::create_symlink(folder_ / "elsewhere/victim.vcf", folder_ / "out/output.xml");
    WriteDocument(folder_ / "out/output.xml", "new");
    EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "out/output.xml"));
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), "new");
    EXPECT_EQ(ReadBytes(folder_ / "elsewhere/victim.vcf"), "FN:Victim\n");
    EXPECT_EQ(EntriesIn(folder_ / "out"), Names{"output.xml"});
}

TEST_P(WriterTest, KeepsThePermissionsOfTheFileItReplaces) {
    const std::string target = folder_ / "out.xml";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    WriteDocument(target, "new");
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// As a user who is not root: a file may be given one of the user's groups, but no other owner.
int FchownOfGroupOnly(int fd, uid_t owner, gid_t group) {
    if (owner != static_cast<uid_t>(-1)) {
        errno = EPERM;
        return -1;
    }
    return ::fchown(fd, owner, group);
}

// Run as root over another user's file, the document is theirs as the old file was; where
// only the group may be set, the group is kept.
TEST_P(WriterTest, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    const std::string target = folder_ / "out.xml";
    struct Case {
        int (*fchown)(int fd, uid_t owner, gid_t group);
        uid_t owner;
    };
    const Case cases[] = {{::fchown, 4321}, {FchownOfGroupOnly, 0}};
    for (const Case& c : cases) {
        WriteBytes(target, "old");
        ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
        ::chmod(target.c_str(), 0640);
        sys::Current().fchown = c.fchown;
        WriteDocument(target, "new");
        struct stat info {};
        ::stat(target.c_str(), &info);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, 8765u);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_EQ(ReadBytes(target), "new");
    }
}

// As a file system that keeps no permissions: every change of them is refused.
int RefusingFchmod(int, mode_t) {
    errno = EPERM;
    return -1;
}

TEST_P(WriterTest, WithoutPermissionsKeptAPrivateFileIsNotReplacedByAnOpenOne) {
    const std::string target = folder_ / "out.xml";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0600);
    sys::Current().fchmod = RefusingFchmod;
    // New files are then made readable by everyone.
    const mode_t savedMask = ::umask(022);
    const std::string failure = FailureOf([&] { WriteDocument(target, "new"); });
    ::umask(savedMask);
    EXPECT_EQ(failure, "Operation not permitted: " + target);
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(EntriesIn(folder_.Path()), Names{"out.xml"});

    // A document that grants no more than the old file did is written all the same.
    ::chmod(target.c_str(), 0666);
    WriteDocument(target, "new");
    EXPECT_EQ(ReadBytes(target), "new");
}

TEST_P(WriterTest, ATargetNameAtTheFileSystemsLimitIsWritten) {
    const std::string name = std::string(251, 'n') + ".xml";
    WriteDocument(folder_ / name, "new");
    EXPECT_EQ(ReadBytes(folder_ / name), "new");
    EXPECT_EQ(EntriesIn(folder_.Path()), Names{name});
}

// Each fault leaves the old target and no temporary file, and names the target.
struct Fault {
    const char* name;
    void (*install)(sys::Calls& calls, sys::FolderCalls& folderCalls);
    const char* description;
};

const Fault kFaults[] = {
    {"FullDiskWhileWriting",
     [](sys::Calls& calls, sys::FolderCalls&) {
         calls.write = [](int, const void*, size_t) -> ssize_t {
             errno = ENOSPC;
             return -1;
         };
     },
     "No space left on device"},
    {"WriteThatMakesNoProgress",
     [](sys::Calls& calls, sys::FolderCalls&) {
         calls.write = [](int, const void*, size_t) -> ssize_t { return 0; };
     },
     "No space left on device"},
    {"RenameRefused",
     [](sys::Calls& calls, sys::FolderCalls&) {
         calls.rename = [](const char*, const char*) -> int {
             errno = EXDEV;
             return -1;
         };
     },
     "Invalid cross-device link"},
    {"LinkRefused",
     [](sys::Calls& calls, sys::FolderCalls&) {
         calls.linkat = [](int, const char*, int, const char*, int) -> int {
             errno = EMLINK;
             return -1;
         };
     },
     "Too many links"},
    {"StatusOfDocumentRefused",
     [](sys::Calls&, sys::FolderCalls& folderCalls) {
         folderCalls.fstat = [](int, struct stat*) -> int {
             errno = EOVERFLOW;
             return -1;
         };
     },
     "Value too large for defined data type"},
    {"LateWriteFailureOnClose",
     [](sys::Calls& calls, sys::FolderCalls&) {
         calls.close = [](int fd) -> int {
             ::close(fd);
             errno = EIO;
             return -1;
         };
     },
     "Input/output error"},
};

struct FaultCase {
    Temporary temporary;
    Fault fault;
};

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    for (const Fault& fault : kFaults) {
        cases.push_back({Temporary::Unnamed, fault});
        // A named temporary is never linked.
        if (std::string_view(fault.name) != "LinkRefused") {
            cases.push_back({Temporary::Named, fault});
        }
    }
    return cases;
}

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.fault.name << (c.temporary == Temporary::Unnamed ? "Unnamed" : "Named");
}

class WriterFaultTest : public ::testing::TestWithParam<FaultCase> {};

INSTANTIATE_TEST_SUITE_P(EveryFault, WriterFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.fault.name) +
                                    (info.param.temporary == Temporary::Unnamed ? "Unnamed"
                                                                                : "Named");
                         });

TEST_P(WriterFaultTest, KeepsTheOldTargetAndLeavesNoTemporary) {
    const FaultCase& c = GetParam();
    TempFolder folder;
    const std::string target = folder / "out.xml";
    WriteBytes(target, "old content");
    {
        sys::ScopedCalls restore;
        sys::ScopedFolderCalls restoreFolderCalls;
        if (c.temporary == Temporary::Named) {
            sys::Current().open = OpenWithoutUnnamedFiles;
        }
        c.fault.install(sys::Current(), sys::CurrentFolderCalls());
        EXPECT_EQ(FailureOf([&] { WriteDocument(target, "new"); }),
                  std::string(c.fault.description) + ": " + target);
    }
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
}

// A named temporary needs random digits for its name; without them nothing is written.
TEST(DocumentWriter, KeepsTheOldTargetWhenNoNameCanBeDrawnForItsTemporary) {
    TempFolder folder;
    const std::string target = folder / "out.xml";
    WriteBytes(target, "old content");
    {
        sys::ScopedCalls restore;
        sys::Current().open = OpenWithoutUnnamedFiles;
        sys::Current().getrandom = [](void*, size_t, unsigned int) -> ssize_t {
            errno = ENOSYS;
            return -1;
        };
        EXPECT_EQ(FailureOf([&] { WriteDocument(target, "new"); }),
                  "Function not implemented: " + target);
    }
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
}

// A new target is the unnamed file linked under the target's name: each fault leaves no
// file at all, and none is renamed on the way.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class NewTargetFaultTest : public ::testing::TestWithParam<Fault> {};

INSTANTIATE_TEST_SUITE_P(EveryFaultOfALink, NewTargetFaultTest,
                         ::testing::Values(kFaults[0], kFaults[1], kFaults[3], kFaults[4],
                                           kFaults[5]),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(NewTargetFaultTest, LeavesNoFile) {
    TempFolder folder;
    const std::string target = folder / "out.xml";
    {
        sys::ScopedCalls restore;
        sys::ScopedFolderCalls restoreFolderCalls;
        GetParam().install(sys::Current(), sys::CurrentFolderCalls());
        EXPECT_EQ(FailureOf([&] { WriteDocument(target, "new"); }),
                  std::string(GetParam().description) + ": " + target);
    }
    EXPECT_EQ(EntriesIn(folder.Path()), Names{});
}

TEST(DocumentWriter, ANewTargetIsLinkedUnderItsNameWithoutARename) {
    TempFolder folder;
    sys::ScopedCalls restore;
    sys::Current().rename = [](const char*, const char*) -> int {
        errno = EXDEV;
        return -1;
    };
    HeldFolder held;
    const std::string target = folder / "out.xml";
    DocumentWriter writer(target, ReadOnlyTarget::Refuse, held.Measure(target));
    writer.Append("new");
    const FileIdentity written = writer.Commit();
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat info {};
    ::lstat(target.c_str(), &info);
    EXPECT_EQ(written, (FileIdentity{info.st_dev, info.st_ino}));
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
}

// What takes a new target's name between its measuring and the commit.
struct Intruder {
    const char* name;
    void (*plant)(const TempFolder& folder, const std::string& target);
    std::string failure;
    // What the target then holds, with its permission bits.
    std::string content;
    mode_t mode;
};

const Intruder kIntruders[] = {
    {"PlantedLink",
     [](const TempFolder& folder, const std::string& target) {
         WriteBytes(folder / "victim.vcf", "FN:Victim\n");
         std::filesystem::create_symlink(folder / "victim.vcf", target);
     },
     "no failure", "new", 0},
    {"PrivateFile",
     [](const TempFolder&, const std::string& target) {
         WriteBytes(target, "theirs");
         ::chmod(target.c_str(), 0600);
     },
     "no failure", "new", 0600},
    {"ReadOnlyFile",
     [](const TempFolder&, const std::string& target) {
         WriteBytes(target, "theirs");
         ::chmod(target.c_str(), 0444);
     },
     "Permission denied", "theirs", 0444},
};

void PrintTo(const Intruder& intruder, std::ostream* out) {
    *out << intruder.name;
}

class IntruderTest : public ::testing::TestWithParam<Intruder> {};

INSTANTIATE_TEST_SUITE_P(EveryIntruder, IntruderTest, ::testing::ValuesIn(kIntruders),
                         [](const ::testing::TestParamInfo<Intruder>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(IntruderTest, IsTreatedAsAnExistingTarget) {
    const Intruder& c = GetParam();
    TempFolder folder;
    const std::string target = folder / "out.xml";
    HeldFolder held;
    const std::string failure = FailureOf([&] {
        DocumentWriter writer(target, ReadOnlyTarget::Refuse, held.Measure(target));
        writer.Append("new");
        c.plant(folder, target);
        writer.Commit();
    });
    EXPECT_EQ(failure, c.failure == "no failure" ? c.failure : c.failure + ": " + target);
    struct stat info {};
    ::lstat(target.c_str(), &info);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadBytes(target), c.content);
    if (c.mode != 0) {
        EXPECT_EQ(info.st_mode & 0777, c.mode);
    }
    if (std::filesystem::exists(folder / "victim.vcf")) {
        EXPECT_EQ(ReadBytes(folder / "victim.vcf"), "FN:Victim\n");
    }
    EXPECT_EQ(EntriesIn(folder.Path()).size(),
              std::filesystem::exists(folder / "victim.vcf") ? 2u : 1u);
}

TEST(DocumentWriter, AFolderThatTakesANewTargetsNameIsLeftAsItWas) {
    TempFolder folder;
    const std::string target = folder / "out.xml";
    HeldFolder held;
    EXPECT_EQ(FailureOf([&] {
                  DocumentWriter writer(target, ReadOnlyTarget::Replace, held.Measure(target));
                  writer.Append("new");
                  std::filesystem::create_directory(target);
                  writer.Commit();
              }),
              "Is a directory: " + target);
    EXPECT_TRUE(std::filesystem::is_empty(target));
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
}

// What takes the place of a typed device target between its measuring and its opening.
struct DeviceReplacement {
    const char* name;
    void (*plant)(const std::string& target);
    std::string failure;
};

const DeviceReplacement kDeviceReplacements[] = {
    {"RegularFile", [](const std::string& target) { WriteBytes(target, "theirs"); }, "File exists"},
    {"Folder", [](const std::string& target) { std::filesystem::create_directory(target); },
     "Is a directory"},
};

class DeviceReplacementTest : public ::testing::TestWithParam<DeviceReplacement> {};

INSTANTIATE_TEST_SUITE_P(Each, DeviceReplacementTest, ::testing::ValuesIn(kDeviceReplacements),
                         [](const ::testing::TestParamInfo<DeviceReplacement>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(DeviceReplacementTest, IsRefusedAndLeftAsItWas) {
    TempFolder folder;
    const std::string target = folder / "device";
    ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    const TargetEntry measured = MeasureTarget(target, TargetName::Typed);
    ASSERT_TRUE(measured.writeThrough);
    std::filesystem::remove(target);
    GetParam().plant(target);

    EXPECT_EQ(FailureOf([&] {
                  DocumentWriter writer(target, ReadOnlyTarget::Refuse, measured);
                  writer.Append("new");
                  writer.Commit();
              }),
              GetParam().failure + ": " + target);
    if (std::filesystem::is_regular_file(target)) {
        EXPECT_EQ(ReadBytes(target), "theirs");
    }
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"device"});
}

// A typed link whose target cannot be read is reported with the path as typed.
TEST(MeasureTarget, ALinkThatCannotBeReadIsReportedWithTheTypedPath) {
    TempFolder folder;
    const std::string typed = folder / "link.xml";
    std::filesystem::create_symlink("out.xml", typed);
    sys::ScopedFolderCalls restore;
    sys::CurrentFolderCalls().readlink = [](const char*, char*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(FailureOf([&] { MeasureTarget(typed, TargetName::Typed); }),
              "Input/output error: " + typed);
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
    const std::string failure = FailureOf([&] { WriteDocument(target, std::string(10000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(failure, "File too large: " + target);
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
}

TEST(WriteTextFile, RewritesTheTargetInPlaceWhenItsFolderTakesNoNewFile) {
    TempFolder folder;
    WriteBytes(folder / "mine.xml", std::string(1000, 'o'));
    WriteBytes(folder / "readonly.xml", "old");
    WriteBytes(folder / "source.vcf", "FN:Kept\n");
    std::filesystem::create_hard_link(folder / "source.vcf", folder / "linked.xml");
    ::chmod((folder / "readonly.xml").c_str(), 0444);
    struct stat before {};
    ::stat((folder / "mine.xml").c_str(), &before);
    sys::ScopedCalls restore;
    sys::Current().open = OpenInFolderThatTakesNoNewFile;

    WriteDocument(folder / "mine.xml", "new");
    EXPECT_EQ(ReadBytes(folder / "mine.xml"), "new");
    struct stat after {};
    ::stat((folder / "mine.xml").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);

    struct Case {
        std::string path;
        std::string failure;
    };
    const Case refusals[] = {
        {folder / "new.xml", "Permission denied: " + folder / "new.xml"},
        {folder / "readonly.xml", "Permission denied: " + folder / "readonly.xml"},
        // A second name of a source: written through it, the source would be lost.
        {folder / "linked.xml", std::string(kOtherNamesDescription) + ": " + folder / "linked.xml"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(FailureOf([&] {
                      DocumentWriter writer(c.path, ReadOnlyTarget::Replace);
                      writer.Append("new");
                      writer.Commit();
                  }),
                  c.failure);
    }
    // A failed write before the copy leaves the target untouched.
    sys::Current().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_EQ(FailureOf([&] { WriteDocument(folder / "mine.xml", "newer"); }),
              "No space left on device: " + folder / "mine.xml");
    EXPECT_EQ(ReadBytes(folder / "mine.xml"), "new");
    EXPECT_EQ(ReadBytes(folder / "readonly.xml"), "old");
    EXPECT_EQ(ReadBytes(folder / "source.vcf"), "FN:Kept\n");
    EXPECT_EQ(EntriesIn(folder.Path()),
              (Names{"linked.xml", "mine.xml", "readonly.xml", "source.vcf"}));
}

// A document is cut back to an earlier size, whether what follows it is still gathered or
// on the disk already.
TEST(DocumentWriter, CutsTheDocumentBackToAnEarlierSize) {
    TempFolder folder;
    DocumentWriter writer(folder / "out.xml", ReadOnlyTarget::Refuse);
    writer.Append("<xml>");
    const std::uint64_t start = writer.Size();
    EXPECT_EQ(start, 5U);
    writer.Append("<gathered/>");
    writer.CutBack(start);
    writer.Append(std::string(std::size_t{1} << 20, 'w'));
    EXPECT_EQ(writer.Size(), start + (std::size_t{1} << 20));
    writer.CutBack(start);
    writer.Append("</xml>");
    writer.Commit();
    EXPECT_EQ(ReadBytes(folder / "out.xml"), "<xml></xml>");
}

// Written through a descriptor the program did not open (standard output appended to a
// file), what went out stays out: a cut back past it fails and leaves the file as it is.
TEST(DocumentWriter, NeverCutsBackWhatWentOutThroughADescriptor) {
    TempFolder folder;
    WriteBytes(folder / "log.txt", "header\n");
    const int out = ::open((folder / "log.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(out, 0);
    const std::string sent(std::size_t{1} << 20, 'w');
    {
        DocumentWriter writer("standard output", out);
        writer.Append("<xml>");
        const std::uint64_t start = writer.Size();
        writer.Append("<gathered/>");
        writer.CutBack(start);
        writer.Append(sent);
        EXPECT_EQ(FailureOf([&] { writer.CutBack(start); }), "Illegal seek: standard output");
    }
    EXPECT_EQ(::close(out), 0);
    EXPECT_TRUE(ReadBytes(folder / "log.txt") == "header\n<xml>" + sent);
}

// The temporary folder ($TMPDIR), counted as scratch_files.h does, beside folders that take
// no new file.
int OpenScratchBesideFoldersThatTakeNoNewFile(const char* path, int flags, mode_t mode) {
    const char* temporary = std::getenv("TMPDIR");
    if (temporary != nullptr && std::string(path) == temporary) {
        return testing::OpenCountingScratchFiles(path, flags, mode);
    }
    return OpenInFolderThatTakesNoNewFile(path, flags, mode);
}

// The document of an in-place rewrite waits in an unnamed file in the temporary folder, on
// the disk rather than in memory; where that folder takes none, it waits in memory.
TEST(DocumentWriter, AnInPlaceRewriteStagesItsDocumentInTheTemporaryFolder) {
    for (const bool refused : {false, true}) {
        TempFolder folder;
        std::filesystem::create_directory(folder / "tmp");
        const testing::ScopedEnvironment temporary("TMPDIR", folder / "tmp");
        WriteBytes(folder / "mine.xml", "old");
        sys::ScopedCalls restore;
        sys::Current().open = OpenScratchBesideFoldersThatTakeNoNewFile;
        testing::scratchFilesOpened = 0;
        testing::scratchFilesRefused = refused;
        WriteDocument(folder / "mine.xml", "new");
        testing::scratchFilesRefused = false;
        EXPECT_EQ(testing::scratchFilesOpened, refused ? 0 : 1) << refused;
        EXPECT_EQ(ReadBytes(folder / "mine.xml"), "new") << refused;
        EXPECT_EQ(EntriesIn(folder / "tmp"), Names{}) << refused;
    }
}

// Sets the free space that a file system without reserved blocks reports.
template <fsblkcnt_t FreeBlocks>
int FreeSpace(int, struct statvfs* status) {
    *status = {};
    status->f_frsize = 4096;
    status->f_bavail = FreeBlocks;
    return 0;
}

int NoReservation(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// A target rewritten in place is written over only once the whole document is sure to fit:
// its blocks are reserved, or, where the file system reserves none, its growth is weighed
// against the free space. A document that does not fit leaves the old content whole.
TEST(DocumentWriter, AnInPlaceRewriteThatDoesNotFitKeepsTheOldFile) {
    struct Case {
        const char* name;
        void (*fault)(sys::Calls& calls);
        std::string failure;
    };
    const Case cases[] = {
        {"full disk",
         [](sys::Calls& calls) {
             calls.fallocate = [](int, int, off_t, off_t) {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "No space left on device"},
        {"no reservation, one block too few",
         [](sys::Calls& calls) {
             calls.fallocate = NoReservation;
             calls.fstatvfs = FreeSpace<2>;
         },
         "No space left on device"},
        {"no reservation, room enough",
         [](sys::Calls& calls) {
             calls.fallocate = NoReservation;
             calls.fstatvfs = FreeSpace<3>;
         },
         "no failure"},
    };
    const std::string old(5000, 'o');
    // Three blocks more than the old content.
    const std::string document(5000 + 2 * 4096 + 1, 'n');
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string target = folder / "mine.xml";
        WriteBytes(target, old);
        sys::ScopedCalls restore;
        sys::Current().open = OpenInFolderThatTakesNoNewFile;
        c.fault(sys::Current());
        const std::string failure = FailureOf([&] { WriteDocument(target, document); });
        EXPECT_EQ(failure, c.failure == "no failure" ? c.failure : c.failure + ": " + target)
            << c.name;
        EXPECT_TRUE(ReadBytes(target) == (c.failure == "no failure" ? document : old)) << c.name;
    }
}

// The same on a small file system of its own: the document that does not fit is refused
// before the old file is touched, and one that fits is written.
TEST(DocumentWriter, AnInPlaceRewriteOnAFullFileSystemKeepsTheOldFile) {
    TempFolder folder;
    const std::string small = folder / "small";
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    }
    const std::string target = small + "/mine.xml";
    const std::string old(20000, 'o');
    WriteBytes(target, old);
    sys::ScopedCalls restore;
    sys::Current().open = OpenInFolderThatTakesNoNewFile;
    const std::string failure = FailureOf([&] { WriteDocument(target, std::string(100000, 'n')); });
    const std::string afterRefusal = ReadBytes(target);
    const std::string fits(40000, 'f');
    WriteDocument(target, fits);
    const std::string afterFit = ReadBytes(target);
    ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(failure, "No space left on device: " + target);
    EXPECT_TRUE(afterRefusal == old);
    EXPECT_TRUE(afterFit == fits);
}

// Leftovers of an earlier run in a folder are removed by the first write into it, by a
// document written in turn or one written ahead: only the program's own names, of regular
// files of this user that nothing changed since the run started; a link is not followed.
TEST(DocumentWriter, RemovesTheTemporariesThatEarlierRunsLeft) {
    const std::string leftover = ".tolvanex-0123456789abcdef";
    using Write = void (*)(const std::string& target);
    const Write writes[] = {
        [](const std::string& target) { WriteDocument(target, "new"); },
        [](const std::string& target) {
            HeldFolder held;
            StagedDocument staged(target, {"new"}, &held);
            FileIdentity written;
            ASSERT_TRUE(staged.PublishNew(target, held, written));
        },
    };
    for (const Write write : writes) {
        TempFolder folder;
        WriteBytes(folder / leftover, "old");
        WriteBytes(folder / ".tolvanex-0123456789abcde", "short");
        WriteBytes(folder / ".tolvanex-0123456789ABCDEF", "capitals");
        WriteBytes(folder / ".tolvanex-0123456789abcdeg", "not hexadecimal");
        WriteBytes(folder / "tolvanex-0123456789abcdef", "not hidden");
        WriteBytes(folder / "pointed.txt", "pointed");
        std::filesystem::create_symlink("pointed.txt", folder / ".tolvanex-1111111111111111");
        std::filesystem::create_directory(folder / ".tolvanex-2222222222222222");
        WriteBytes(folder / ".tolvanex-3333333333333333", "another user's");
        ASSERT_EQ(::chown((folder / ".tolvanex-3333333333333333").c_str(), 4321, 4321), 0);
        // Written since the run started: the document of a run under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteBytes(folder / ".tolvanex-4444444444444444", "under way");
        struct stat underWay {};
        ::stat((folder / ".tolvanex-4444444444444444").c_str(), &underWay);
        const std::timespec savedStart = RunStart();
        RunStart() = underWay.st_ctim;
        write(folder / "out.xml");
        RunStart() = savedStart;
        EXPECT_EQ(EntriesIn(folder.Path()),
                  (Names{".tolvanex-0123456789ABCDEF", ".tolvanex-0123456789abcde",
                         ".tolvanex-0123456789abcdeg", ".tolvanex-1111111111111111",
                         ".tolvanex-2222222222222222", ".tolvanex-3333333333333333",
                         ".tolvanex-4444444444444444", "out.xml", "pointed.txt",
                         "tolvanex-0123456789abcdef"}));
        EXPECT_EQ(ReadBytes(folder / "pointed.txt"), "pointed");
    }
}

// Lets the child write two pieces of its document, then ends it with the signal.
template <int Signal>
ssize_t WriteThenSignal(int fd, const void* buffer, size_t size) {
    static int writes = 0;
    if (++writes == 3) {
        ::kill(::getpid(), Signal);
    }
    return ::write(fd, buffer, size);
}

// Runs a child that writes a large document to the target and is stopped by a signal in
// the middle of it; returns the child's wait status.
int WriteLargeDocumentInChild(const std::string& target, void (*prepare)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        try {
            DocumentWriter writer(target, ReadOnlyTarget::Refuse);
            const std::string record(1024 * 1024, 'r');
            for (int i = 0; i < 64; ++i) {
                writer.Append(record);
            }
            writer.Commit();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(DocumentWriter, AProgramKilledInTheMiddleOfAWriteLeavesNoTemporary) {
    TempFolder folder;
    const int probe = ::open(folder.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    }
    ::close(probe);
    WriteBytes(folder / "out.xml", "old");
    const int status = WriteLargeDocumentInChild(
        folder / "out.xml", [] { sys::Current().write = WriteThenSignal<SIGKILL>; });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadBytes(folder / "out.xml"), "old");
    EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
}

// A file system without unnamed files, where the program is stopped just as its named
// temporary comes into being.
int OpenNamedThenSignal(const char* path, int flags, mode_t mode) {
    const int fd = OpenWithoutUnnamedFiles(path, flags, mode);
    if ((flags & O_CREAT) != 0) {
        ::kill(::getpid(), SIGTERM);
    }
    return fd;
}

TEST(DocumentWriter, AnInterruptedProgramRemovesItsNamedTemporary) {
    using Prepare = void (*)();
    const Prepare cases[] = {
        [] {
            sys::Current().open = OpenWithoutUnnamedFiles;
            sys::Current().write = WriteThenSignal<SIGTERM>;
            HandleSignals();
        },
        [] {
            sys::Current().open = OpenNamedThenSignal;
            HandleSignals();
        },
    };
    for (const Prepare prepare : cases) {
        TempFolder folder;
        WriteBytes(folder / "out.xml", "old");
        const int status = WriteLargeDocumentInChild(folder / "out.xml", prepare);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 143);
        EXPECT_EQ(ReadBytes(folder / "out.xml"), "old");
        EXPECT_EQ(EntriesIn(folder.Path()), Names{"out.xml"});
    }
}

// Set by a thread of the child once a signal handler has run on it and returned.
std::atomic<bool> handlerReturned{false};

// Lets the child write two pieces of its document, then sends it SIGTERM, which only another
// thread can take, and writes on once that thread's handler has returned: a handler that
// ended the program instead ends it in the middle of the copy.
ssize_t WriteThenSignalAnotherThread(int fd, const void* buffer, size_t size) {
    static int writes = 0;
    if (++writes == 3) {
        ::kill(::getpid(), SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!handlerReturned.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return ::write(fd, buffer, size);
}

// A target rewritten in place is never left half old, half new: a stop signal that comes
// during the copy takes effect once the target is whole, whether it reaches the copying
// thread or another one.
TEST(DocumentWriter, AStopSignalWaitsUntilAnInPlaceRewriteIsWhole) {
    for (const bool otherThread : {false, true}) {
        TempFolder folder;
        const std::string target = folder / "mine.xml";
        WriteBytes(target, std::string(std::size_t{3} << 20, 'o'));
        const pid_t child = ::fork();
        if (child == 0) {
            HandleSignals();
            sys::Current().open = OpenInFolderThatTakesNoNewFile;
            sys::Current().write = WriteThenSignal<SIGTERM>;
            if (otherThread) {
                std::thread([] {
                    for (;;) {
                        ::pause();
                        handlerReturned = true;
                    }
                }).detach();
                sys::Current().write = WriteThenSignalAnotherThread;
            }
            try {
                WriteDocument(target, std::string(std::size_t{1} << 20, 'n'));
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << otherThread;
        EXPECT_EQ(WEXITSTATUS(status), 143) << otherThread;
        EXPECT_TRUE(ReadBytes(target) == std::string(std::size_t{1} << 20, 'n')) << otherThread;
    }
}

}  // namespace
}  // namespace tolvanex
