#include "file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>

#include "failure.h"
#include "folder_calls.h"
#include "paths.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

// Records are gathered up to this size before they go to the disk in one write.
constexpr std::size_t kBufferSize = 256 * 1024;
// Records from this size on go to the disk as they are, after those gathered before them:
// a write call costs less than copying them into the buffer.
constexpr std::size_t kWrittenAsTheyAreFrom = 64 * 1024;

// Named temporary files that a write under way has made, for RemovePendingTemporaryFile.
// A slot is filled before it is marked ready, so a signal handler reading it sees a whole
// path; std::atomic<int> is lock-free, hence safe to read there.
constexpr int kPendingSlots = 64;
enum SlotState : int { kFree, kClaimed, kReady };
struct PendingSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX]{};
};
constinit PendingSlot pendingSlots[kPendingSlots];

// In-place rewrites under way, and a stop signal held until they are whole.
std::atomic<int> rewritesUnderWay{0};
std::atomic<int> heldStopSignal{0};

// Blocks the stop signals on this thread and marks a rewrite under way, so that a handler on
// another thread holds its signal; at the end the signals take effect.
class StopSignalsHeld {
  public:
    StopSignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (const int signal : kStopSignals) {
            sigaddset(&stops, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &stops, &saved_);
        ++rewritesUnderWay;
    }
    ~StopSignalsHeld() {
        --rewritesUnderWay;
        // A signal sent to this thread meanwhile is delivered here.
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        if (rewritesUnderWay.load() == 0) {
            if (const int signal = heldStopSignal.exchange(0); signal != 0) {
                ::raise(signal);
            }
        }
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

int ClaimPendingSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < kPendingSlots; ++slot) {
        int expected = kFree;
        if (pendingSlots[slot].state.compare_exchange_strong(expected, kClaimed)) {
            std::memcpy(pendingSlots[slot].path, path.c_str(), path.size() + 1);
            pendingSlots[slot].state.store(kReady);
            return slot;
        }
    }
    return -1;
}

void ReleasePendingSlot(int& slot) {
    if (slot >= 0) {
        pendingSlots[slot].state.store(kFree);
        slot = -1;
    }
}

// A name of fixed length beside the target, whatever the target's own name: a target name
// near the file system's limit must not make the temporary name too long. It starts with
// "." so that a folder scan passes it over. Its digits are drawn from the kernel's source of
// randomness for every name, so that no other program can foresee them.
std::string TemporaryName(const std::string& target) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t value = 0;
    ssize_t got = 0;
    do {
        got = sys::Current().getrandom(&value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof value)) {
        ThrowErrno(got < 0 ? errno : EAGAIN, target);
    }
    std::string name = GetFolderPath(target) + ".tolvanex-";
    for (int digit = 0; digit < 16; ++digit, value >>= 4) {
        name.push_back(kDigits[value & 15]);
    }
    return name;
}

// How many times a name that is already taken is drawn anew.
constexpr int kNameAttempts = 100;

// Whether a file's name is one that TemporaryName makes.
bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view kPrefix = ".tolvanex-";
    return name.size() == kPrefix.size() + 16 && name.starts_with(kPrefix) &&
           std::all_of(name.begin() + kPrefix.size(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The clock that file times are taken from: a file changed after this moment has a time at
// or after it.
std::timespec Now() {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

std::timespec runStart = Now();

bool Before(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The folders whose leftovers this run has removed, by the paths they were reached by.
std::mutex sweptMutex;
std::set<std::string> sweptPaths;

// Removes from the folder of target the named temporaries that earlier runs left behind (a
// run killed between naming its finished document and renaming it over the target), once a
// run: only entries of the program's own pattern that are regular files of this user and
// that nothing has changed (written, linked) since the run started, so that a document
// under way in this run is never taken; a link is never followed. A folder that cannot be
// listed is passed over: what is left there does no harm.
void RemoveLeftoverTemporaries(const std::string& target) {
    const std::string folder = GetFolderPath(target);
    const std::string path = folder.empty() ? "." : folder;
    {
        const std::lock_guard lock(sweptMutex);
        if (!sweptPaths.insert(path).second) {
            return;
        }
    }
    DIR* listing = sys::CurrentFolderCalls().opendir(path.c_str());
    if (listing == nullptr) {
        return;
    }
    const int fd = ::dirfd(listing);
    const uid_t user = ::geteuid();
    while (const dirent* entry = sys::CurrentFolderCalls().readdir(listing)) {
        struct stat status {};
        if (IsTemporaryName(entry->d_name) &&
            sys::CurrentFolderCalls().fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            S_ISREG(status.st_mode) && status.st_uid == user && Before(status.st_ctim, runStart)) {
            sys::Current().unlinkat(fd, entry->d_name, 0);
        }
    }
    sys::CurrentFolderCalls().closedir(listing);
}

// Gives the unnamed file behind fd the name, relative to the folder; raises errno's
// failure on refusal.
int LinkDescriptor(int fd, int folder, const std::string& name) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    if (sys::Current().linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(),
                              AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int error = errno;
    if (error != ENOENT || sys::Current().access("/proc/self/fd", F_OK) == 0) {
        errno = error;
        return -1;
    }
    // Without /proc only a privileged program may link a file by its descriptor.
    return sys::Current().linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
}

// Closes a file just linked under name in folder. close reports a late write failure on some
// file systems: the file is then taken back, so that no document of doubtful content stays
// under the target's name, and the failure is raised.
void CloseLinked(int& fd, int folder, const std::string& name, const FileIdentity& written,
                 const std::string& target) {
    const int closed = sys::Current().close(fd);
    fd = -1;
    if (closed != 0) {
        const int error = errno;
        struct stat linked {};
        if (sys::CurrentFolderCalls().fstatat(folder, name.c_str(), &linked, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            IdentityOf(linked) == written) {
            sys::Current().unlinkat(folder, name.c_str(), 0);
        }
        ThrowErrno(error, target);
    }
}

// Gives the document the owner, group and permission bits of the file it replaces. The owner
// and group are kept where the program may set them (run as root; the group alone where it
// is one of the user's), as sed -i does; otherwise the document is the user's own. A file
// system that keeps no permissions may refuse the bits: the document is then written only
// when it grants no one more than the old file did, so a private file never comes back
// readable by others.
void KeepAttributes(int fd, const struct stat& replaced, const std::string& target) {
    if (sys::Current().fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        sys::Current().fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    }
    const mode_t wanted = replaced.st_mode & 0777;
    if (sys::Current().fchmod(fd, wanted) != 0) {
        const int error = errno;
        struct stat made {};
        if (sys::CurrentFolderCalls().fstat(fd, &made) != 0 ||
            (made.st_mode & 0777 & ~wanted) != 0) {
            ThrowErrno(error, target);
        }
    }
}

// Makes sure that a document of the size fits where the open file stands, before the file is
// written over from its start: the blocks it lacks are reserved, or, on a file system that
// reserves none, its growth is compared with the free space. Returns 0, or the errno that
// refuses it (ENOSPC for a full disk); the file's content is as it was either way.
int ReserveRoom(int fd, off_t size) {
    if (size == 0) {
        return 0;
    }
    int reserved = 0;
    do {
        reserved = sys::Current().fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (reserved != 0 && errno == EINTR);
    if (reserved == 0 || errno != EOPNOTSUPP) {
        return reserved == 0 ? 0 : errno;
    }
    struct stat old {};
    struct statvfs room {};
    if (sys::CurrentFolderCalls().fstat(fd, &old) != 0 || sys::Current().fstatvfs(fd, &room) != 0) {
        return errno;
    }
    if (size <= old.st_size || room.f_frsize == 0) {
        return 0;
    }
    const auto growth = static_cast<std::uint64_t>(size - old.st_size);
    return (growth + room.f_frsize - 1) / room.f_frsize > room.f_bavail ? ENOSPC : 0;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = sys::Current().write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

int OpenScratch() {
    return sys::Current().open(TemporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

std::timespec& RunStart() {
    return runStart;
}

std::string FinalTarget(const std::string& typedPath) {
    // As many links as the system itself follows in one path.
    constexpr int kMostLinks = 40;
    std::string path = typedPath;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status {};
        if (sys::CurrentFolderCalls().lstat(path.c_str(), &status) != 0 ||
            !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string points(PATH_MAX, '\0');
        const ssize_t length =
            sys::CurrentFolderCalls().readlink(path.c_str(), points.data(), points.size());
        if (length < 0) {
            ThrowErrno(errno, typedPath);
        }
        points.resize(static_cast<std::size_t>(length));
        path = points.starts_with('/') ? points : GetFolderPath(path) + points;
    }
    ThrowErrno(ELOOP, typedPath);
}

TargetEntry MeasureTarget(const std::string& targetPath, TargetName naming) {
    TargetEntry entry;
    entry.name = targetPath;
    if (naming == TargetName::Typed && !targetPath.empty()) {
        // What the path leads to, asked of the system, which also follows the links under
        // /proc/self/fd that name no path (a pipe, a socket).
        struct stat followed {};
        if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, targetPath.c_str(), &followed, 0) == 0 &&
            !S_ISREG(followed.st_mode)) {
            // A folder is refused as it is; anything else is written through.
            entry.exists = true;
            entry.status = followed;
            entry.writeThrough = !S_ISDIR(followed.st_mode);
            return entry;
        }
        // A regular file, a new one, or a link to either: the file at the end of its links.
        entry.name = FinalTarget(targetPath);
    }
    entry.exists = !entry.name.empty() &&
                   sys::CurrentFolderCalls().lstat(entry.name.c_str(), &entry.status) == 0;
    return entry;
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) {
        sys::Current().close(fd_);
    }
}

int HeldFolder::Reach(const std::string& path, std::string& name) {
    const std::string folder = GetFolderPath(path);
    name = GetFileName(path);
    if (folder.empty() || name.empty() || name == "." || name == "..") {
        name = path;
        return AT_FDCWD;
    }
    if (folder != path_) {
        if (fd_ >= 0) {
            sys::Current().close(fd_);
        }
        path_ = folder;
        fd_ = sys::Current().open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    }
    if (fd_ < 0) {
        name = path;
        return AT_FDCWD;
    }
    return fd_;
}

TargetEntry HeldFolder::Measure(const std::string& targetPath) {
    TargetEntry entry;
    entry.folder = Reach(targetPath, entry.name);
    if (entry.folder == AT_FDCWD) {
        return MeasureTarget(targetPath);
    }
    entry.exists = sys::CurrentFolderCalls().fstatat(entry.folder, entry.name.c_str(),
                                                     &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
    return entry;
}

DocumentWriter::DocumentWriter(std::string targetPath, ReadOnlyTarget readOnly, TargetName naming)
    : DocumentWriter(targetPath, readOnly, MeasureTarget(targetPath, naming)) {}

DocumentWriter::DocumentWriter(std::string name, int descriptor)
    : target_(std::move(name)),
      readOnly_(ReadOnlyTarget::Refuse),
      folder_(AT_FDCWD),
      fd_(descriptor),
      through_(true) {
    buffer_.reserve(kBufferSize);
}

StagedDocument::StagedDocument(std::string targetPath,
                               std::initializer_list<std::string_view> pieces,
                               HeldFolder* folder) noexcept {
    try {
        std::string name;
        const int in = folder != nullptr ? folder->Reach(targetPath, name) : AT_FDCWD;
        if (in == AT_FDCWD) {
            const std::string path = GetFolderPath(targetPath);
            fd_ = sys::Current().open(path.empty() ? "." : path.c_str(),
                                      O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } else {
            fd_ = sys::Current().openat(in, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        }
        target_ = std::move(targetPath);
        // Gathered first, so that the document goes to the disk in one write.
        std::string document;
        for (const std::string_view piece : pieces) {
            document.append(piece);
        }
        struct stat written {};
        if (fd_ >= 0 &&
            (WriteAll(fd_, document) != 0 || sys::CurrentFolderCalls().fstat(fd_, &written) != 0)) {
            sys::Current().close(fd_);
            fd_ = -1;
        }
        identity_ = IdentityOf(written);
    } catch (const std::exception&) {
        // Out of memory: the writer writes the document itself.
        if (fd_ >= 0) {
            sys::Current().close(fd_);
            fd_ = -1;
        }
    }
}

StagedDocument::~StagedDocument() {
    if (fd_ >= 0) {
        sys::Current().close(fd_);
    }
}

StagedDocument::StagedDocument(StagedDocument&& other) noexcept
    : target_(std::move(other.target_)), fd_(other.fd_), identity_(other.identity_) {
    other.fd_ = -1;
}

StagedDocument& StagedDocument::operator=(StagedDocument&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            sys::Current().close(fd_);
        }
        target_ = std::move(other.target_);
        fd_ = other.fd_;
        identity_ = other.identity_;
        other.fd_ = -1;
    }
    return *this;
}

bool StagedDocument::PublishNew(const std::string& targetPath, HeldFolder& folder,
                                FileIdentity& identity) {
    if (!WaitsFor(targetPath)) {
        return false;
    }
    RemoveLeftoverTemporaries(targetPath);
    std::string name;
    const int in = folder.Reach(targetPath, name);
    if (LinkDescriptor(fd_, in, name) != 0) {
        return false;
    }
    identity = identity_;
    CloseLinked(fd_, in, name, identity_, targetPath);
    return true;
}

DocumentWriter::DocumentWriter(std::string targetPath, ReadOnlyTarget readOnly,
                               const TargetEntry& target, StagedDocument* staged)
    : target_(target.folder == AT_FDCWD ? target.name : std::move(targetPath)),
      readOnly_(readOnly),
      folder_(target.folder),
      name_(target.name),
      existed_(target.exists) {
    if (target_.empty()) {
        ThrowErrno(ENOENT);
    }
    if (target.writeThrough) {
        // A FIFO waits here for its reader, as with any program that writes to one.
        fd_ = sys::Current().open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
        if (fd_ < 0) {
            ThrowErrno(errno, target_);
        }
        through_ = true;
        closeThrough_ = true;
        struct stat opened {};
        // Something that became a folder or a regular file since it was measured is refused:
        // a folder as one found there at the start is, and a file is not written over from
        // its start.
        int changed = 0;
        if (sys::CurrentFolderCalls().fstat(fd_, &opened) != 0) {
            changed = errno;
        } else if (S_ISDIR(opened.st_mode)) {
            changed = EISDIR;
        } else if (S_ISREG(opened.st_mode)) {
            changed = EEXIST;
        }
        if (changed != 0) {
            Abandon();
            ThrowErrno(changed, target_);
        }
        buffer_.reserve(kBufferSize);
        return;
    }
    // The target's own entry, not what a link there points to: a planted link is replaced,
    // never written through.
    const struct stat& existing = target.status;
    const bool exists = target.exists;
    if (exists && S_ISDIR(existing.st_mode)) {
        ThrowErrno(EISDIR, target_);
    }
    const bool regular = exists && S_ISREG(existing.st_mode);
    // Tested here, not left to the kernel, which lets root write anything.
    const bool writable = regular && (existing.st_mode & 0222) != 0;
    if (regular && !writable && readOnly == ReadOnlyTarget::Refuse) {
        ThrowErrno(EACCES, target_);
    }
    RemoveLeftoverTemporaries(target_);
    try {
        if (staged != nullptr && staged->WaitsFor(target_)) {
            fd_ = staged->fd_;
            staged->fd_ = -1;
        } else if (folder_ == AT_FDCWD) {
            const std::string folder = GetFolderPath(target_);
            fd_ = sys::Current().open(folder.empty() ? "." : folder.c_str(),
                                      O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } else {
            fd_ = sys::Current().openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        }
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // A file system without unnamed files.
            // Each name is marked for removal before the file exists, so that a program
            // ended at any moment removes what it made.
            for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
                namedTemporary_ = TemporaryName(target_);
                pendingSlot_ = ClaimPendingSlot(namedTemporary_);
                fd_ =
                    sys::Current().open(namedTemporary_.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
                if (fd_ < 0) {
                    const int error = errno;
                    ReleasePendingSlot(pendingSlot_);
                    errno = error;
                    if (error != EEXIST) {
                        break;
                    }
                }
            }
            if (fd_ < 0) {
                namedTemporary_.clear();
            }
        }
        if (fd_ < 0) {
            const int error = errno;
            if ((error != EACCES && error != EPERM) || !writable) {
                ThrowErrno(error, target_);
            }
            // The folder takes no new file, but the target itself may be written: a user's
            // own file in a folder that is not theirs. The target is then rewritten in place.
            // The document is staged in an unnamed file in the temporary folder (in memory
            // where that folder has none) and copied over the target at Commit, once the room
            // for it is reserved, so the target keeps its old content while the document is
            // written and when it does not fit; only a failure of the disk during that last
            // copy can leave it partly rewritten.
            // A file with other names is never rewritten in place: one of them may be a
            // source, or a file that nobody meant to change.
            inPlaceFd_ = sys::Current().open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0);
            struct stat opened {};
            if (inPlaceFd_ < 0 || sys::CurrentFolderCalls().fstat(inPlaceFd_, &opened) != 0) {
                ThrowErrno(errno, target_);
            }
            if (opened.st_nlink > 1) {
                throw Failure(kOtherNamesDescription, target_);
            }
            fd_ = OpenScratch();
            if (fd_ < 0) {
                fd_ = sys::Current().memfd_create("tolvanex-document", MFD_CLOEXEC);
            }
            if (fd_ < 0) {
                ThrowErrno(errno, target_);
            }
        } else if (regular) {
            KeepAttributes(fd_, existing, target_);
        }
        buffer_.reserve(kBufferSize);
    } catch (...) {
        Abandon();
        throw;
    }
}

DocumentWriter::~DocumentWriter() {
    Abandon();
}

void DocumentWriter::Append(std::string_view bytes) {
    if (bytes.size() >= kWrittenAsTheyAreFrom) {
        Flush();
        WriteOut(bytes);
        return;
    }
    if (buffer_.size() + bytes.size() > kBufferSize) {
        Flush();
    }
    buffer_.append(bytes);
}

void DocumentWriter::Flush() {
    WriteOut(buffer_);
    buffer_.clear();
}

void DocumentWriter::WriteOut(std::string_view bytes) {
    const int error = fd_ < 0 ? EBADF : WriteAll(fd_, bytes);
    if (error != 0) {
        Abandon();
        ThrowErrno(error, target_);
    }
    written_ += bytes.size();
}

void DocumentWriter::CutBack(std::uint64_t size) {
    if (size >= written_) {
        buffer_.resize(std::min<std::uint64_t>(buffer_.size(), size - written_));
        return;
    }
    buffer_.clear();
    // What went out through a descriptor stays out: it is never cut or sought back.
    if (through_) {
        Abandon();
        ThrowErrno(ESPIPE, target_);
    }
    const auto offset = static_cast<off_t>(size);
    if (fd_ < 0 || sys::Current().ftruncate(fd_, offset) != 0 ||
        sys::Current().lseek(fd_, offset, SEEK_SET) != offset) {
        const int error = fd_ < 0 ? EBADF : errno;
        Abandon();
        ThrowErrno(error, target_);
    }
    written_ = size;
}

FileIdentity DocumentWriter::Commit() {
    Flush();
    if (through_) {
        return CommitThrough();
    }
    if (inPlaceFd_ >= 0) {
        return CommitInPlace();
    }
    struct stat written {};
    if (sys::CurrentFolderCalls().fstat(fd_, &written) != 0) {
        const int error = errno;
        Abandon();
        ThrowErrno(error, target_);
    }
    const FileIdentity identity = IdentityOf(written);
    // The unnamed file gets its name only now, so that until this moment even a killed
    // program leaves nothing behind.
    if (namedTemporary_.empty() && !existed_ && PublishNewTarget(identity)) {
        return identity;
    }
    int error = 0;
    for (int attempt = 0; namedTemporary_.empty() && attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName(target_);
        pendingSlot_ = ClaimPendingSlot(name);
        if (LinkDescriptor(fd_, AT_FDCWD, name) == 0) {
            namedTemporary_ = name;
            continue;
        }
        const int failure = errno;
        ReleasePendingSlot(pendingSlot_);
        errno = failure;
        if (failure != EEXIST) {
            break;
        }
    }
    if (namedTemporary_.empty()) {
        error = errno;
    }
    // close reports a late write failure on some file systems; rename publishes the file.
    const int closed = sys::Current().close(fd_);
    fd_ = -1;
    if (error == 0 && closed != 0) {
        error = errno;
    }
    if (error == 0 && sys::Current().rename(namedTemporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Abandon();
        ThrowErrno(error, target_);
    }
    namedTemporary_.clear();
    ReleasePendingSlot(pendingSlot_);
    return identity;
}

bool DocumentWriter::PublishNewTarget(const FileIdentity& written) {
    if (LinkDescriptor(fd_, folder_, name_) != 0) {
        const int error = errno;
        if (error != EEXIST) {
            Abandon();
            ThrowErrno(error, target_);
        }
        // Something took the name since it was measured: it is replaced as an existing
        // target is, through a temporary name.
        struct stat existing {};
        if (sys::CurrentFolderCalls().fstatat(folder_, name_.c_str(), &existing,
                                              AT_SYMLINK_NOFOLLOW) == 0) {
            try {
                TakeOver(existing);
            } catch (...) {
                Abandon();
                throw;
            }
        }
        return false;
    }
    CloseLinked(fd_, folder_, name_, written, target_);
    return true;
}

void DocumentWriter::TakeOver(const struct stat& existing) {
    if (S_ISDIR(existing.st_mode)) {
        ThrowErrno(EISDIR, target_);
    }
    if (!S_ISREG(existing.st_mode)) {
        return;
    }
    if ((existing.st_mode & 0222) == 0 && readOnly_ == ReadOnlyTarget::Refuse) {
        ThrowErrno(EACCES, target_);
    }
    KeepAttributes(fd_, existing, target_);
}

FileIdentity DocumentWriter::CommitThrough() {
    struct stat written {};
    int error = sys::CurrentFolderCalls().fstat(fd_, &written) != 0 ? errno : 0;
    if (closeThrough_) {
        const int closed = sys::Current().close(fd_);
        if (error == 0 && closed != 0) {
            error = errno;
        }
    }
    fd_ = -1;
    if (error != 0) {
        ThrowErrno(error, target_);
    }
    return IdentityOf(written);
}

FileIdentity DocumentWriter::CommitInPlace() {
    const off_t size = sys::Current().lseek(fd_, 0, SEEK_CUR);
    int error = size < 0 ? errno : ReserveRoom(inPlaceFd_, size);
    // Nothing but SIGKILL or a power loss may leave the target half rewritten.
    const StopSignalsHeld held;
    // Written over the old content from its start, then cut to length: the target never
    // stands empty.
    std::string chunk(kBufferSize, '\0');
    for (off_t offset = 0; error == 0 && offset < size;) {
        const ssize_t got = sys::Current().pread(fd_, chunk.data(), chunk.size(), offset);
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            break;
        }
        error = WriteAll(inPlaceFd_, std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        offset += got;
    }
    struct stat written {};
    if (error == 0 && (sys::Current().ftruncate(inPlaceFd_, size) != 0 ||
                       sys::CurrentFolderCalls().fstat(inPlaceFd_, &written) != 0)) {
        error = errno;
    }
    const int closed = sys::Current().close(inPlaceFd_);
    inPlaceFd_ = -1;
    if (error == 0 && closed != 0) {
        error = errno;
    }
    Abandon();
    if (error != 0) {
        ThrowErrno(error, target_);
    }
    return IdentityOf(written);
}

void DocumentWriter::Abandon() noexcept {
    if (fd_ >= 0) {
        // A descriptor handed in stays open.
        if (!through_ || closeThrough_) {
            sys::Current().close(fd_);
        }
        fd_ = -1;
    }
    if (inPlaceFd_ >= 0) {
        sys::Current().close(inPlaceFd_);
        inPlaceFd_ = -1;
    }
    if (!namedTemporary_.empty()) {
        sys::Current().unlink(namedTemporary_.c_str());
        namedTemporary_.clear();
    }
    ReleasePendingSlot(pendingSlot_);
}

ScratchFile::~ScratchFile() {
    Close();
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      failed_(std::exchange(other.failed_, false)) {}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

void ScratchFile::Close() noexcept {
    if (fd_ >= 0) {
        sys::Current().close(fd_);
        fd_ = -1;
    }
}

bool ScratchFile::Append(std::string_view bytes) {
    if (failed_) {
        return false;
    }
    if (fd_ < 0) {
        fd_ = OpenScratch();
        if (fd_ < 0) {
            failed_ = true;
            return false;
        }
    }
    // What a failed write left past the end is never read: nothing is appended after it.
    if (WriteAll(fd_, bytes) != 0) {
        failed_ = true;
        return false;
    }
    size_ += bytes.size();
    return true;
}

void ScratchFile::Read(std::uint64_t offset, std::size_t size, std::string& out) const {
    const std::size_t start = out.size();
    out.resize(start + size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = fd_ < 0
                                ? -1
                                : sys::Current().pread(fd_, out.data() + start + done, size - done,
                                                       static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int error = got < 0 && fd_ >= 0 ? errno : EIO;
            out.resize(start);
            ThrowErrno(error, TemporaryFolder());
        }
        done += static_cast<std::size_t>(got);
    }
}

bool HoldStopSignal(int signal) noexcept {
    heldStopSignal.store(signal);
    return rewritesUnderWay.load() != 0;
}

void RemovePendingTemporaryFile() noexcept {
    for (PendingSlot& slot : pendingSlots) {
        if (slot.state.load() == kReady) {
            sys::Current().unlink(slot.path);
        }
    }
}

}  // namespace tolvanex
