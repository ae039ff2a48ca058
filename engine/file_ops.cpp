#include "file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "error_trap.h"
#include "paths.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = sys::Current().write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A symlinked target is written through, as the platform's own writes would do.
std::string ResolveTarget(const std::string& path) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

// Opens a new file beside the target; its name starts with "." so a scan skips it.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath) {
    static unsigned sequence = 0;
    const std::string folder = GetFolderPath(target);
    const std::string stem =
        folder + "." + GetFileName(target) + ".tolvanex-" + std::to_string(::getpid()) + "-";
    for (;;) {
        temporaryPath = stem + std::to_string(sequence++);
        const int fd = sys::Current().open(temporaryPath.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
}

}  // namespace

void WriteTextFile(const std::string& path, std::string_view text) {
    if (path.empty()) {
        ThrowErrno(ENOENT);
    }
    const std::string target = ResolveTarget(path);
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) {
        ThrowErrno(EISDIR);
    }
    // Tested here, not left to the kernel, which lets root write anything.
    if (replacing && (existing.st_mode & 0222) == 0) {
        ThrowErrno(EACCES);
    }

    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(target, temporaryPath);
    if (fd < 0) {
        ThrowErrno(errno);
    }
    try {
        if (replacing) {
            ::fchmod(fd, existing.st_mode & 07777);
        }
        WriteAll(fd, text);
        WriteAll(fd, "\r\n");
    } catch (...) {
        ::close(fd);
        sys::Current().unlink(temporaryPath.c_str());
        throw;
    }
    // close reports a late write failure on some file systems; rename publishes the file.
    if (::close(fd) != 0 || sys::Current().rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int error = errno;
        sys::Current().unlink(temporaryPath.c_str());
        ThrowErrno(error);
    }
}

void RemoveFile(const std::string& path, const std::function<void()>& yield) {
    yield();
    try {
        ForceDeleteFile(path);
    } catch (const Failure&) {
        // A target that is not there, or cannot go, is no reason to stop: the write that
        // follows reports what matters.
    }
}

void ForceDeleteFile(const std::string& path) {
    // unlink removes a file whatever its own permission bits say.
    if (sys::Current().unlink(path.c_str()) != 0) {
        ThrowErrno(errno);
    }
}

}  // namespace tolvanex
