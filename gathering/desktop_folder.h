#pragma once

#include <string>

// Where the user's desktop folder is.
namespace tolvanex {

inline constexpr int kDesktopFolderId = 0;

// The path of a special folder, without a trailing separator, or "" when there is none.
// Only the desktop is known: found as Qt finds it, through XDG_DESKTOP_DIR in the user's
// user-dirs.dirs, else $HOME/Desktop; "" without a HOME.
std::string GetSpecialFolderPath(int folderId);

// The desktop folder followed by the separator; raises a Failure when there is none.
std::string DesktopFolderPath();

}  // namespace tolvanex
