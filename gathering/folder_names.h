#pragma once

#include <string_view>

// The tests on a folder's name and path that decide whether a scan goes into it.
namespace tolvanex {

// True when the name is not valid UTF-8, or holds a "?" or a control character (below 32,
// or 127 to 159).
bool IsBadFolderName(std::string_view name);

// True for the literal root only ("/", or "//" when a caller appended the separator to it).
bool IsRootFolder(std::string_view folder);

// True when the folder path is too long to be opened by a scan: 260 characters or more.
// The folder stays in the scan's list, but nothing below it is listed.
bool IsTooLongToOpen(std::string_view folder);

}  // namespace tolvanex
