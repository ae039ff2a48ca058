#pragma once

#include <functional>
#include <string>
#include <vector>

#include "error_trap.h"

namespace tolvanex {

// Folder paths, each ending in the separator, in scan order.
using FolderList = std::vector<std::string>;

struct ScanHooks {
    // Lets the window process pending events; called between folders. May be empty.
    std::function<void()> yield{};
    ErrorReporter reporter{};
    // Told of every folder that the scan cannot enter or list, with the system's description
    // of the failure ("Permission denied"); the folder is named without its trailing
    // separator. A failure that already makes an error report through reporter is not
    // passed on here. May be empty: the scan then leaves such folders out silently.
    std::function<void(const std::string& folder, const std::string& description)> folderError{};
};

// How far below the given folders a scan goes: their own sub-folders only, or every level.
enum class Depth { OneLevel, WholeTree };

// Appends, breadth first, every qualifying folder below the folders of the list: level by
// level, and under one parent in listing order (upper-cased name, then bytes). A folder
// whose listing is refused or gone is removed from the list; the scan enters each real
// folder (device and inode) at most once, so a symlink to an ancestor ends. A folder that
// vanishes while it is examined outside a listing is reported through hooks.reporter.
void GetSubDirectories2016(FolderList& folders, Depth depth, const ScanHooks& hooks);

// The names of the folder's regular files (hidden and read-only ones included) that match
// the pattern, in listing order; empty when the folder cannot be listed. "*" takes any run,
// "?" one character, ASCII letters match either case, and "*.*" takes every name. (The
// array is 0-based here: its size is the "upper bound" of an empty-or-filled name array.)
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern);

// Every file of the folder's tree whose name matches the pattern, as the folder-adding
// button and a dropped folder collect them: folder by folder in scan order, skipping names
// that start with "~" and files that are exactly archive + hidden. Each path is passed to
// add, normalised, once the scan has ended. A folder's files are those that the scan saw
// when it listed the folder's sub-folders, so no folder is read twice.
void CollectFolderFiles(const std::string& folder, const std::string& pattern,
                        const ScanHooks& hooks, const std::function<void(std::string)>& add);

}  // namespace tolvanex
