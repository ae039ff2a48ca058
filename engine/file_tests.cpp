#include "file_tests.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "error_trap.h"
#include "paths.h"

namespace tolvanex {

bool IsHiddenName(std::string_view path) {
    path = WithoutTrailingSeparators(path);
    const std::string_view name = path.substr(path.find_last_of(kNativeSeparator) + 1);
    return name.size() > 1 && name[0] == '.' && name != "..";
}

int FileAttributes(const std::string& path) {
    struct stat own {};
    if (path.empty() || ::lstat(path.c_str(), &own) != 0) {
        ThrowErrno(path.empty() ? ENOENT : errno);
    }
    struct stat target = own;
    int attributes = 0;
    if (S_ISLNK(own.st_mode)) {
        attributes |= attribute::kReparsePoint;
        if (::stat(path.c_str(), &target) != 0) {
            ThrowErrno(errno);
        }
    }
    if ((target.st_mode & 0222) == 0) {
        attributes |= attribute::kReadOnly;
    }
    if (IsHiddenName(path)) {
        attributes |= attribute::kHidden;
    }
    if (S_ISDIR(target.st_mode)) {
        attributes |= attribute::kFolder;
    } else if (S_ISREG(target.st_mode)) {
        attributes |= attribute::kArchive;
    }
    return attributes;
}

bool FileExistsByDate(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tolvanex
