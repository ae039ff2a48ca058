#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

namespace tolvanex::sys {

// The system calls through which the program touches file data.
// Tests replace an entry to make a call fail the way a real disk or permission would;
// running as root, the kernel itself would not refuse.
struct Calls {
    // Opening and closing; close reports a late write failure on some file systems.
    int (*open)(const char* path, int flags, mode_t mode);
    // The same, for a path relative to an open folder's handle.
    int (*openat)(int folder, const char* path, int flags, mode_t mode);
    int (*memfd_create)(const char* name, unsigned int flags);
    int (*close)(int fd);
    // A second descriptor of an open file (F_DUPFD_CLOEXEC), as fcntl gives one.
    int (*fcntl)(int fd, int command, int argument);
    // File data.
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*ftruncate)(int fd, off_t size);
    // Reserves the blocks of a file's range before it is written (FALLOC_FL_KEEP_SIZE
    // leaves its size as it is); a file system without it fails with EOPNOTSUPP.
    int (*fallocate)(int fd, int mode, off_t offset, off_t length);
    // The free space of the file system that holds an open file.
    int (*fstatvfs)(int fd, struct statvfs* status);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    // A large file read through its mapping.
    void* (*mmap)(void* address, size_t size, int protection, int flags, int fd, off_t offset);
    int (*munmap)(void* address, size_t size);
    int (*madvise)(void* address, size_t size, int advice);
    // Names.
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*unlinkat)(int folder, const char* path, int flags);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*access)(const char* path, int mode);
    // Permission by the effective ids (AT_EACCESS), as opening would be judged.
    int (*faccessat)(int folder, const char* path, int mode, int flags);
    // The random digits of a temporary file's name.
    ssize_t (*getrandom)(void* buffer, size_t size, unsigned int flags);
};

Calls& Current();

// Restores the real calls when it goes out of scope.
class ScopedCalls {
  public:
    ScopedCalls() : saved_(Current()) {}
    ~ScopedCalls() { Current() = saved_; }
    ScopedCalls(const ScopedCalls&) = delete;
    ScopedCalls& operator=(const ScopedCalls&) = delete;

  private:
    Calls saved_;
};

}  // namespace tolvanex::sys
