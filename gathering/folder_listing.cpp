#include "folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "file_attributes.h"
#include "folder_calls.h"
#include "name_matching.h"

namespace tolvanex {
namespace {

[[noreturn]] void ThrowSystemError(int error) {
    throw std::system_error(error, std::generic_category());
}

// The listing's type for a status.
unsigned char TypeOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return DT_DIR;
    }
    if (S_ISREG(status.st_mode)) {
        return DT_REG;
    }
    return S_ISLNK(status.st_mode) ? DT_LNK : DT_UNKNOWN;
}

template <typename T>
void SortByName(std::vector<T>& items) {
    std::sort(items.begin(), items.end(),
              [](const T& a, const T& b) { return ComesBefore(a.name, b.name); });
}

}  // namespace

// opendir rather than openat and fdopendir: fdopendir would check the handle it is given
// with three more system calls per folder.
OpenFolder::OpenFolder(const std::string& path)
    : dir_(sys::CurrentFolderCalls().opendir(path.c_str())) {
    if (dir_ == nullptr) {
        ThrowSystemError(errno);
    }
    if (sys::CurrentFolderCalls().fstat(::dirfd(dir_), &status_) != 0) {
        const int error = errno;
        sys::CurrentFolderCalls().closedir(dir_);
        ThrowSystemError(error);
    }
}

OpenFolder::~OpenFolder() {
    sys::CurrentFolderCalls().closedir(dir_);
}

FolderListing OpenFolder::List(ListingOf what, const std::string& pattern) {
    const bool withSubFolders = what == ListingOf::SubFoldersAndFiles;
    const sys::FolderCalls& calls = sys::CurrentFolderCalls();
    const int fd = ::dirfd(dir_);
    // Only a folder's children on the same device can be named by the listing's inode
    // number; a mount point's real identity is read when it is opened.
    const dev_t device = status_.st_dev;
    FolderListing listing;
    for (;;) {
        errno = 0;
        const dirent* entry = calls.readdir(dir_);
        if (entry == nullptr) {
            listing.readError = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const bool mayBeFile = !pattern.empty() && MatchesPattern(pattern, name);
        const bool hidden = IsHiddenName(name);
        unsigned char type = entry->d_type;
        FileIdentity id{device, entry->d_ino};
        struct stat status {};
        // Whether the entry may be something that this listing keeps.
        const bool wanted = withSubFolders || mayBeFile;
        if ((type == DT_UNKNOWN && wanted) || (type == DT_REG && mayBeFile && hidden)) {
            // An entry that vanished since it was listed is simply not there.
            if (calls.fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            type = TypeOf(status);
            id = IdentityOf(status);
        }
        const bool isLink = type == DT_LNK;
        if (isLink && wanted) {
            // A dangling link is neither a folder nor a file.
            if (calls.fstatat(fd, entry->d_name, &status, 0) != 0) {
                continue;
            }
            type = TypeOf(status);
            id = IdentityOf(status);
        }
        if (type == DT_DIR && withSubFolders) {
            listing.subFolders.push_back({std::string(name), id, isLink});
        } else if (type == DT_REG && mayBeFile) {
            // Only a hidden name can be exactly archive + hidden; its status was read above.
            const bool archiveHidden = !isLink && hidden &&
                                       AttributesFromStatus(name, isLink, status) ==
                                           (attribute::kArchive | attribute::kHidden);
            listing.files.push_back({std::string(name), archiveHidden});
        }
    }
    SortByName(listing.subFolders);
    SortByName(listing.files);
    return listing;
}

}  // namespace tolvanex
