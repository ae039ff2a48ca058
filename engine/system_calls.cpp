#include "system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tolvanex::sys {
namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

}  // namespace

Calls& Current() {
    static Calls calls{RealOpen, ::read, ::write, ::rename, ::unlink, ::linkat, ::access};
    return calls;
}

}  // namespace tolvanex::sys
