#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace tolvanex::sys {

// The system calls through which the program lists folders and asks for a file's status.
// Tests replace an entry to make a call fail the way a real disk or permission would;
// running as root, the kernel itself would not refuse. fstatat takes a path relative to an
// open folder's handle (dirfd of its listing), or to AT_FDCWD; lstat tells of a link itself,
// never of what it points to; readlink reads where a link points, and realpath follows every
// link of a path to the file's own absolute path.
struct FolderCalls {
    DIR* (*opendir)(const char* path);
    dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    int (*lstat)(const char* path, struct stat* status);
    int (*fstat)(int fd, struct stat* status);
    int (*fstatat)(int dirFd, const char* path, struct stat* status, int flags);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    char* (*realpath)(const char* path, char* resolved);
};

FolderCalls& CurrentFolderCalls();

// Restores the real calls when it goes out of scope.
class ScopedFolderCalls {
  public:
    ScopedFolderCalls() : saved_(CurrentFolderCalls()) {}
    ~ScopedFolderCalls() { CurrentFolderCalls() = saved_; }
    ScopedFolderCalls(const ScopedFolderCalls&) = delete;
    ScopedFolderCalls& operator=(const ScopedFolderCalls&) = delete;

  private:
    FolderCalls saved_;
};

}  // namespace tolvanex::sys
