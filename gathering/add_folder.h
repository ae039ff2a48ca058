#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error_trap.h"

namespace tolvanex {

// Folder paths, each ending in the separator, in scan order.
using FolderList = std::vector<std::string>;

struct ScanHooks {
    // Lets the window process pending events; called between folders. May be empty.
    std::function<void()> yield;
    ErrorReporter reporter;
};

// Appends, breadth first, every qualifying folder below the folders of the list: level by
// level, and under one parent in listing order (upper-cased name, then bytes). A folder
// whose listing is refused or gone is removed from the list; the scan enters each real
// folder (device and inode) at most once, so a symlink to an ancestor ends. A folder that
// vanishes while it is examined outside a listing is reported through hooks.reporter.
void GetSubDirectories2016(FolderList& folders, bool includeSubFolders, const ScanHooks& hooks);

// The names of the folder's regular files (hidden and read-only ones included) that match
// the pattern, in listing order; empty when the folder cannot be listed. "*" takes any run,
// "?" one character, ASCII letters match either case, and "*.*" takes every name. (The
// array is 0-based here: its size is the "upper bound" of an empty-or-filled name array.)
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern);

// True when the name is not valid UTF-8, or holds a "?" or a control character (below 32,
// or 127 to 159).
bool IsBadFolderName(std::string_view name);

inline constexpr int kDesktopFolderId = 0;

// The path of a special folder, without a trailing separator, or "" when there is none.
// Only the desktop is known: found as Qt finds it, through XDG_DESKTOP_DIR in the user's
// user-dirs.dirs, else $HOME/Desktop; "" without a HOME.
std::string GetSpecialFolderPath(int folderId);

// The desktop folder followed by the separator; raises a Failure when there is none.
std::string DesktopFolderPath();

// Every file of the folder's tree whose name matches the pattern, as the folder-adding
// button and a dropped folder collect them: folder by folder in scan order, skipping names
// that start with "~" and files that are exactly archive + hidden. Each path is passed to
// add, normalised, once the scan has ended. A folder's files are those that the scan saw
// when it listed the folder's sub-folders, so no folder is read twice.
void CollectFolderFiles(const std::string& folder, const std::string& pattern,
                        const ScanHooks& hooks, const std::function<void(std::string)>& add);

}  // namespace tolvanex
