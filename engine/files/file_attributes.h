#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace tolvanex {

// File attributes in the values the folder scans test. On Linux: read-only when no write
// bit is set at all, hidden when the name starts with ".", system never, folder for a
// directory (after following a symlink), archive for every regular file, reparse point
// when the path itself is a symlink.
namespace attribute {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;
inline constexpr int kFolder = 16;
inline constexpr int kArchive = 32;
inline constexpr int kReparsePoint = 1024;
}  // namespace attribute

// Raises a Failure when the attributes cannot be read.
int FileAttributes(const std::string& path);

// The attributes of the entry at path, from the status already read: whether the path itself
// is a symlink, and the status of what it names (the link's target for a link). Looks at no
// file.
int AttributesFromStatus(std::string_view path, bool isLink, const struct stat& target);

// True when the path's last name alone makes it hidden, so its attributes hold kHidden; a
// path whose name is not hidden never has that attribute. Looks at no file.
bool IsHiddenName(std::string_view path);

// True when the date and time of the path's last change can be read; never fails.
bool FileExistsByDate(const std::string& path);

// True when the path names an existing entry that is not a folder; never fails.
bool FileExists(const std::string& path);

// True when the path names an existing folder; never fails.
bool IsFolder(const std::string& path);

}  // namespace tolvanex
