#pragma once

#include <string_view>

// The tests on a folder's path that decide how a scan treats it.
namespace tolvanex {

// True for the literal root only ("/", or "//" when a caller appended the separator to it).
bool IsRootFolder(std::string_view folder);

// True when the folder path is too long for the system to open: PATH_MAX bytes or more. A
// scan leaves such a folder out and reports it by name.
bool IsTooLongToOpen(std::string_view folder);

}  // namespace tolvanex
