#pragma once

#include <sys/types.h>

namespace tolvanex::sys {

// The system calls through which the program touches file data.
// Tests replace an entry to make a call fail the way a real disk or permission would;
// running as root, the kernel itself would not refuse.
struct Calls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*access)(const char* path, int mode);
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
