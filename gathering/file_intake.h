#pragma once

#include <functional>
#include <string>
#include <vector>

#include "add_folder.h"

// What each way of adding files turns the user's choice into: rows for the file list.
namespace tolvanex {

// --- Drag and drop ------------------------------------------------------------------------

// Adds the dropped paths in order: a file as it was dropped, a folder as every file of its
// tree. A path that has vanished or cannot be examined adds nothing.
void AddDroppedPaths(const std::vector<std::string>& paths, const ScanHooks& hooks,
                     const std::function<void(std::string)>& add);

// --- The command line ---------------------------------------------------------------------

// Adds the paths that the command line names, in order: "-" as standard input, a folder as
// every file of its tree whose name matches the pattern, anything else as it is; each made
// absolute, unless the working folder cannot be told.
void AddNamedPaths(const std::vector<std::string>& paths, const std::string& pattern,
                   const ScanHooks& hooks, const std::function<void(std::string)>& add);

}  // namespace tolvanex
