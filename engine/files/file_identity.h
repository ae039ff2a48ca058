#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <cstddef>
#include <functional>

namespace tolvanex {

// Which file or folder a path names, whatever its spelling: two paths with one identity are
// one file (a hard link, a symbolic link, another spelling of the path). The folder scans,
// the checks of a run's targets and the run itself tell files apart by it alone.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file whose status this is.
inline FileIdentity IdentityOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& file) const noexcept {
        const std::size_t hash = std::hash<ino_t>()(file.inode);
        return hash ^
               (std::hash<dev_t>()(file.device) + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2));
    }
};

}  // namespace tolvanex
