#pragma once

#include <string>
#include <string_view>

namespace tolvanex {

#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

// Everything after the last separator; the whole path when it has none.
std::string GetFileName(std::string_view path, char separator = kNativeSeparator);

// Everything up to and including the last separator; empty when there is none.
std::string GetFolderPath(std::string_view path, char separator = kNativeSeparator);

// The name without its last extension. A name whose only dot is its first character
// (".vcf") is a name, not an extension, and is returned unchanged.
std::string StripExtension(std::string_view fileName);

// The path without its trailing separators; a path of separators only keeps one.
// ("a/link/" would make lstat follow the link.)
std::string_view WithoutTrailingSeparators(std::string_view path,
                                           char separator = kNativeSeparator);

// Collapses doubled separators left to right, in one pass, without overlap: a run of n
// separators becomes (n + 1) / 2. With '\\' a leading run marks a network path and
// becomes exactly two backslashes; with '/' a leading run becomes a single '/'.
std::string NormalizePath(std::string_view path, char separator = kNativeSeparator);

}  // namespace tolvanex
