/*
 * Builds the process-wide Calls table that file code goes through, filled with the real system
 * functions on first use; tests overwrite entries, and ScopedCalls puts the saved table back.
 */
#include "system_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

namespace tolvanex::sys {
namespace {

// open, openat and fcntl are variadic in C, so these fixed-argument wrappers give the exact
// pointer types that Calls holds.
int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int RealOpenAt(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}

int RealFcntl(int fd, int command, int argument) {
    return ::fcntl(fd, command, argument);
}

}  // namespace

// The function-local static is built once, thread-safely, on the first call, and the returned
// reference lets callers replace entries in place.
Calls& Current() {
    static Calls calls{
        .open = RealOpen,
        .openat = RealOpenAt,
        .memfd_create = ::memfd_create,
        .close = ::close,
        .fcntl = RealFcntl,
        .read = ::read,
        .pread = ::pread,
        .write = ::write,
        .lseek = ::lseek,
        .ftruncate = ::ftruncate,
        .fallocate = ::fallocate,
        .fstatvfs = ::fstatvfs,
        .fchmod = ::fchmod,
        .fchown = ::fchown,
        .mmap = ::mmap,
        .munmap = ::munmap,
        .madvise = ::madvise,
        .rename = ::rename,
        .unlink = ::unlink,
        .unlinkat = ::unlinkat,
        .linkat = ::linkat,
        .access = ::access,
        .faccessat = ::faccessat,
        .getrandom = ::getrandom,
    };
    return calls;
}

}  // namespace tolvanex::sys
