/*
 * Pure string helpers that split, trim and normalize paths by a given separator without touching
 * the file system; NormalizePath runs CollapsePairs over what follows any leading run of
 * separators.
 */
#include "paths.h"

namespace tolvanex {
namespace {

// Replaces each pair of separators, found left to right without overlap, by one.
std::string CollapsePairs(std::string_view text, char separator) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        result.push_back(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) {
            // Skipping the second of a pair turns a run of three into two: "a///b" gives "a//b".
            ++i;
        }
    }
    return result;
}

}  // namespace

std::string GetFileName(std::string_view path, char separator) {
    const std::size_t last = path.rfind(separator);
    // With "a/b.txt", last is 1 and the name is "b.txt"; a path ending in a separator gives an
    // empty name.
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string GetFolderPath(std::string_view path, char separator) {
    const std::size_t last = path.rfind(separator);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string StripExtension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A trailing dot is still cut: "a." gives "a".
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(fileName);
    }
    return std::string(fileName.substr(0, dot));
}

std::string_view WithoutTrailingSeparators(std::string_view path, char separator) {
    // Stopping at size 1 keeps "/" from becoming empty; an empty path comes back empty.
    while (path.size() > 1 && path.back() == separator) {
        path.remove_suffix(1);
    }
    return path;
}

std::string NormalizePath(std::string_view path, char separator) {
    if (path.empty() || path.front() != separator) {
        return CollapsePairs(path, separator);
    }
    std::size_t rest = path.find_first_not_of(separator);
    // Only a path of separators alone has no other unit, so it becomes the lead alone: "///" with
    // '/' gives "/".
    if (rest == std::string_view::npos) {
        rest = path.size();
    }
    // A leading "\\" names a network share and is kept; "/" has no such form.
    const std::string lead =
        separator == '\\' ? std::string(2, separator) : std::string(1, separator);
    return lead + CollapsePairs(path.substr(rest), separator);
}

}  // namespace tolvanex
