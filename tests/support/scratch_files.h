#pragma once

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace tolvanex::testing {

// Counts the scratch files that the program opens in the temporary folder ($TMPDIR), or
// refuses them as a file system without unnamed files does; for sys::Current().open.
inline std::atomic<int> scratchFilesOpened{0};
inline std::atomic<bool> scratchFilesRefused{false};

inline int OpenCountingScratchFiles(const char* path, int flags, mode_t mode) {
    const char* temporary = std::getenv("TMPDIR");
    if ((flags & O_TMPFILE) == O_TMPFILE && temporary != nullptr &&
        std::string(path) == temporary) {
        if (scratchFilesRefused) {
            errno = EOPNOTSUPP;
            return -1;
        }
        ++scratchFilesOpened;
    }
    return ::open(path, flags, mode);
}

}  // namespace tolvanex::testing
