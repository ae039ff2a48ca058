#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "file_identity.h"

// Reading one folder through its handle, for the scans. Every call goes through the
// folder-call seam.
namespace tolvanex {

struct ListedSubFolder {
    std::string name;
    // The real folder, whatever the path that leads to it.
    FileIdentity id;
    // The entry is a symlink to the folder.
    bool isLink;
};

struct ListedFile {
    std::string name;
    // Exactly archive + hidden: a hidden, writable regular file that is no link.
    bool archiveHidden;
};

// What one listing found, each part in listing order (upper-cased name, then bytes).
struct FolderListing {
    std::vector<ListedSubFolder> subFolders;
    // The regular files whose names match the pattern that the listing was given.
    std::vector<ListedFile> files;
    // The error that ended the listing part way, or 0 when every entry was read.
    int readError = 0;
};

// Whether a listing looks for sub-folders as well as for files.
enum class ListingOf { Files, SubFoldersAndFiles };

// A folder opened for listing. The type that the listing gives an entry is taken as it is;
// an entry's status is asked for only where the listing leaves the type unknown, for a
// link, and for a hidden file (whose write permission decides whether it is archive +
// hidden).
class OpenFolder {
  public:
    // Opens the folder and reads its status; raises std::system_error with errno when it
    // cannot.
    explicit OpenFolder(const std::string& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The status of the folder itself.
    const struct stat& Status() const { return status_; }

    // Lists the folder once: its sub-folders (symlinked ones included) when asked for, and
    // its regular files (followed links included) whose names match the pattern, none when
    // the pattern is empty. Raises std::system_error with errno when the listing cannot
    // start; a read error part way ends it with what was read so far.
    FolderListing List(ListingOf what, const std::string& pattern);

  private:
    DIR* dir_;
    struct stat status_ {};
};

}  // namespace tolvanex
