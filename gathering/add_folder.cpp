#include "add_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "error_locations.h"
#include "file_attributes.h"
#include "folder_calls.h"
#include "folder_listing.h"
#include "folder_names.h"
#include "paths.h"

namespace tolvanex {
namespace {

// Folders with exactly these attributes are left out with everything below them, unless
// they are a root folder.
constexpr int kHiddenSystemFolder = attribute::kHidden | attribute::kSystem | attribute::kFolder;
constexpr int kHiddenSystemFolderLink = kHiddenSystemFolder | attribute::kReparsePoint;

// The lines the scan's error report names.
constexpr int kStepOpenFolder = 100;
constexpr int kStepAppendFound = 102;

bool Qualifies(const std::string& folder, int attributes) {
    return IsRootFolder(folder) ||
           (attributes != kHiddenSystemFolder && attributes != kHiddenSystemFolderLink);
}

bool QualifiesForScan(const std::string& folder) {
    return IsRootFolder(folder) ||
           Qualifies(folder, FileAttributes(std::string(WithoutTrailingSeparators(folder))));
}

[[noreturn]] void ThrowSystemError(int error) {
    throw std::system_error(error, std::generic_category());
}

// The listing of a folder that is gone or closed to us drops the folder from the scan;
// any other listing failure keeps it.
bool IsMissingOrRefused(const std::error_code& code) {
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
           code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

bool IsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// An entry of the scan's folder list, with what the scan has learnt of it.
struct ScanEntry {
    explicit ScanEntry(std::string folderPath) : path(std::move(folderPath)) {}
    ScanEntry(std::string folderPath, const ListedSubFolder& listed)
        : path(std::move(folderPath)), claimed(true), isLink(listed.isLink), id(listed.id) {}

    // Ends in the separator.
    std::string path;
    // Found by this scan's listing of its parent, which told that it is a folder, whether
    // it is a link, and which real folder it is.
    bool claimed = false;
    bool isLink = false;
    FileIdentity id{};
    // Opening it found it gone, or found it to be a second way into a folder that the scan
    // has already been in: it is not appended.
    bool leftOut = false;
    // A failure to enter or list it has been passed to the folderError hook.
    bool reported = false;
    // The matching files that its listing saw, once it was listed.
    std::optional<std::vector<ListedFile>> files;
};
using ScanList = std::vector<ScanEntry>;

// Tells the hook, once per folder, that the scan cannot enter or list the folder.
void PassOnFolderError(const ScanHooks& hooks, ScanEntry& folder, int error) {
    if (hooks.folderError && !folder.reported) {
        folder.reported = true;
        hooks.folderError(std::string(WithoutTrailingSeparators(folder.path)),
                          std::generic_category().message(error));
    }
}

// A folder that the scan is about to list: its handle, or why it could not be opened
// although it is there.
struct PreparedFolder {
    std::unique_ptr<OpenFolder> handle;
    int openError = 0;
};

class FolderScan {
  public:
    // pattern, when given, names the files to keep from every listing.
    FolderScan(const ScanHooks& hooks, const std::string* pattern)
        : hooks_(hooks), pattern_(pattern) {}

    // Returns how many folders it appended to the list, behind the entries that are left of
    // the list it was given.
    std::size_t Run(ScanList& folders, Depth depth) {
        ErrorTrap trap(location::kGetSubDirectories2016, ReportForm::Full, hooks_.reporter);
        ScanList found;
        // From the first listing on, failures no longer reach the report: a folder that
        // cannot be opened or listed is dropped or cut short instead.
        bool listingStarted = false;
        for (std::size_t i = 0; i < folders.size();) {
            bool removed = false;
            if (MayOpen(folders[i])) {
                if (listingStarted) {
                    removed = InListingRegion(folders, i, [&] {
                        if (std::optional<PreparedFolder> prepared = Open(folders[i])) {
                            List(folders[i], *prepared, found);
                        }
                    });
                } else {
                    std::optional<PreparedFolder> prepared;
                    trap.Step(kStepOpenFolder, [&] {
                        removed = PassedOn(folders, i, [&] { prepared = Open(folders[i]); });
                    });
                    if (prepared) {
                        listingStarted = true;
                        removed = InListingRegion(folders, i,
                                                  [&] { List(folders[i], *prepared, found); });
                    }
                }
            }
            // A removal shifts the entry that followed this one into its place.
            if (!removed) {
                ++i;
            }
        }
        std::size_t deeper = 0;
        if (depth == Depth::WholeTree && !found.empty()) {
            deeper = Run(found, depth);
        }
        const std::size_t before = folders.size();
        for (std::size_t i = 0; i < found.size(); ++i) {
            ScanEntry& subFolder = found[i];
            // The deeper levels passed these same tests when the call above appended them.
            if (i >= found.size() - deeper) {
                folders.push_back(std::move(subFolder));
                continue;
            }
            trap.Step(kStepAppendFound, [&] {
                if (!subFolder.leftOut) {
                    Yield();
                    if (FoundQualifies(subFolder)) {
                        folders.push_back(std::move(subFolder));
                    }
                }
            });
        }
        return folders.size() - before;
    }

  private:
    void Yield() const {
        if (hooks_.yield) {
            hooks_.yield();
        }
    }

    // A folder found by a listing is known to be one; the caller's entries are looked at.
    // A path whose status cannot be read although it may be there (a folder on the way
    // closed to us) is a folder that the scan cannot enter.
    bool MayOpen(ScanEntry& folder) {
        if (!folder.claimed) {
            struct stat status {};
            if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, folder.path.c_str(), &status, 0) != 0) {
                if (const int error = errno; !IsMissing(error)) {
                    PassOnFolderError(hooks_, folder, error);
                }
                return false;
            }
            if (!S_ISDIR(status.st_mode)) {
                return false;
            }
        }
        if (IsTooLongToOpen(folder.path)) {
            PassOnFolderError(hooks_, folder, ENAMETOOLONG);
            folder.leftOut = true;
            return false;
        }
        return true;
    }

    // Whether a folder that a listing found qualifies, its status read anew. One whose status
    // cannot be read now (it vanished since the listing) is passed on and left out.
    bool FoundQualifies(ScanEntry& folder) {
        if (IsRootFolder(folder.path)) {
            return true;
        }
        const std::string path(WithoutTrailingSeparators(folder.path));
        const sys::FolderCalls& calls = sys::CurrentFolderCalls();
        struct stat own {};
        struct stat target {};
        const bool read =
            calls.fstatat(AT_FDCWD, path.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
            (!S_ISLNK(own.st_mode) || calls.fstatat(AT_FDCWD, path.c_str(), &target, 0) == 0);
        if (!read) {
            PassOnFolderError(hooks_, folder, errno);
            return false;
        }
        const bool isLink = S_ISLNK(own.st_mode);
        return Qualifies(folder.path, AttributesFromStatus(path, isLink, isLink ? target : own));
    }

    // Passes on a folder that the body failed to open or list, and removes it from the list
    // when it is gone or closed to us: then returns true. Other failures pass through.
    template <typename Body>
    bool PassedOn(ScanList& folders, std::size_t at, Body&& body) {
        try {
            body();
        } catch (const std::system_error& error) {
            PassOnFolderError(hooks_, folders[at], error.code().value());
            if (IsMissingOrRefused(error.code())) {
                const std::string path = folders[at].path;
                folders.erase(std::find_if(folders.begin(), folders.end(),
                                           [&](const ScanEntry& e) { return e.path == path; }));
                return true;
            }
        }
        return false;
    }

    // Returns true when the folder was removed from the list. Only std::exception failures
    // are handled, so that the window can still abandon a scan when it closes.
    template <typename Body>
    bool InListingRegion(ScanList& folders, std::size_t at, Body&& body) {
        try {
            return PassedOn(folders, at, std::forward<Body>(body));
        } catch (const std::exception&) {
        }
        return false;
    }

    // Opens the folder for listing; nullopt when it is not to be listed: it does not qualify,
    // or this scan has been inside it before (a symlink to an ancestor would otherwise loop
    // forever). A folder that is gone fails here; one that is there but cannot be opened
    // fails when it is listed, as a refused listing does.
    std::optional<PreparedFolder> Open(ScanEntry& folder) {
        Yield();
        PreparedFolder prepared;
        struct stat status {};
        try {
            prepared.handle = std::make_unique<OpenFolder>(folder.path);
            status = prepared.handle->Status();
        } catch (const std::system_error& error) {
            prepared.openError = error.code().value();
            if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, folder.path.c_str(), &status, 0) != 0) {
                folder.leftOut = true;
                ThrowSystemError(errno);
            }
        }
        const FileIdentity id = IdentityOf(status);
        if (!folder.claimed) {
            if (!seen_.insert(id).second) {
                return std::nullopt;
            }
            if (!QualifiesForScan(folder.path)) {
                return std::nullopt;
            }
            return prepared;
        }
        // A mount point, listed under the inode that it covers, shows its real identity only
        // now.
        if (id != folder.id && !seen_.insert(id).second) {
            folder.leftOut = true;
            return std::nullopt;
        }
        const int attributes =
            AttributesFromStatus(WithoutTrailingSeparators(folder.path), folder.isLink, status);
        if (!Qualifies(folder.path, attributes)) {
            return std::nullopt;
        }
        return prepared;
    }

    void List(ScanEntry& folder, PreparedFolder& prepared, ScanList& found) {
        if (prepared.openError != 0) {
            ThrowSystemError(prepared.openError);
        }
        FolderListing listing = prepared.handle->List(
            ListingOf::SubFoldersAndFiles, pattern_ != nullptr ? *pattern_ : std::string());
        if (listing.readError != 0) {
            PassOnFolderError(hooks_, folder, listing.readError);
        }
        if (pattern_ != nullptr) {
            folder.files = std::move(listing.files);
        }
        for (const ListedSubFolder& subFolder : listing.subFolders) {
            Yield();
            // Every name the system gives is taken, whatever its bytes ("what?", a line feed,
            // Latin-1): on Linux each of them names a folder that holds files.
            if (!seen_.insert(subFolder.id).second) {
                continue;
            }
            found.emplace_back(folder.path + subFolder.name + kNativeSeparator, subFolder);
        }
    }

    const ScanHooks& hooks_;
    const std::string* pattern_;
    std::unordered_set<FileIdentity, FileIdentityHash> seen_;
};

// The matching regular files of a folder that the scan kept but did not list; none when it
// cannot be listed.
std::vector<ListedFile> FilesOf(ScanEntry& folder, const std::string& pattern,
                                const ScanHooks& hooks) {
    try {
        OpenFolder open(folder.path);
        return open.List(ListingOf::Files, pattern).files;
    } catch (const std::system_error& error) {
        PassOnFolderError(hooks, folder, error.code().value());
    }
    return {};
}

}  // namespace

void GetSubDirectories2016(FolderList& folders, Depth depth, const ScanHooks& hooks) {
    ScanList entries;
    entries.reserve(folders.size());
    for (std::string& folder : folders) {
        entries.emplace_back(std::move(folder));
    }
    FolderScan(hooks, nullptr).Run(entries, depth);
    folders.clear();
    for (ScanEntry& entry : entries) {
        folders.push_back(std::move(entry.path));
    }
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern) {
    std::string prefix = folder;
    if (!prefix.ends_with(kNativeSeparator)) {
        prefix.push_back(kNativeSeparator);
    }
    std::vector<std::string> names;
    try {
        OpenFolder open(prefix);
        for (ListedFile& file : open.List(ListingOf::Files, pattern).files) {
            names.push_back(std::move(file.name));
        }
    } catch (const std::system_error&) {
        return {};
    }
    return names;
}

void CollectFolderFiles(const std::string& folder, const std::string& pattern,
                        const ScanHooks& hooks, const std::function<void(std::string)>& add) {
    ScanList folders;
    folders.emplace_back(folder + kNativeSeparator);
    FolderScan(hooks, &pattern).Run(folders, Depth::WholeTree);
    for (ScanEntry& entry : folders) {
        if (entry.leftOut) {
            continue;
        }
        // A folder that the scan kept but did not list (its path too long to open) is
        // listed now.
        const std::vector<ListedFile> files =
            entry.files ? std::move(*entry.files) : FilesOf(entry, pattern, hooks);
        // The names hold no separator, so the folder's part of every path is normalised once.
        const std::string prefix = NormalizePath(entry.path);
        for (const ListedFile& file : files) {
            // "~$report.vcf", "~lock.x.vcf": temporary and lock files.
            if (file.name.starts_with('~') || file.archiveHidden) {
                continue;
            }
            add(prefix + file.name);
        }
    }
}

}  // namespace tolvanex
