#include "file_attributes.h"

#include <fcntl.h>

#include <cerrno>

#include "failure.h"
#include "folder_calls.h"
#include "paths.h"

namespace tolvanex {
namespace {

// The status of the path, following a final symlink unless told not to; false when it
// cannot be read (errno says why).
bool ReadStatus(const std::string& path, struct stat& status, int flags = 0) {
    return !path.empty() &&
           sys::CurrentFolderCalls().fstatat(AT_FDCWD, path.c_str(), &status, flags) == 0;
}

}  // namespace

bool IsHiddenName(std::string_view path) {
    path = WithoutTrailingSeparators(path);
    const std::string_view name = path.substr(path.find_last_of(kNativeSeparator) + 1);
    return name.size() > 1 && name[0] == '.' && name != "..";
}

int AttributesFromStatus(std::string_view path, bool isLink, const struct stat& target) {
    int attributes = 0;
    if (isLink) {
        attributes |= attribute::kReparsePoint;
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

int FileAttributes(const std::string& path) {
    struct stat own {};
    if (!ReadStatus(path, own, AT_SYMLINK_NOFOLLOW)) {
        ThrowErrno(path.empty() ? ENOENT : errno);
    }
    const bool isLink = S_ISLNK(own.st_mode);
    struct stat target = own;
    if (isLink && !ReadStatus(path, target)) {
        ThrowErrno(errno);
    }
    return AttributesFromStatus(path, isLink, target);
}

bool FileExistsByDate(const std::string& path) {
    struct stat status {};
    return ReadStatus(path, status);
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return ReadStatus(path, status) && !S_ISDIR(status.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ReadStatus(path, status) && S_ISDIR(status.st_mode);
}

}  // namespace tolvanex
