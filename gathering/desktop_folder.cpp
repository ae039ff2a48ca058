#include "desktop_folder.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include "error_trap.h"
#include "paths.h"

namespace tolvanex {
namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The desktop entry of the xdg-user-dirs file, as Qt reads it: a line such as
// XDG_DESKTOP_DIR="$HOME/Schreibtisch", quotes taken off, "$HOME" expanded, a trailing "/"
// dropped; the last such line wins. nullopt when there is no file or no such line.
std::optional<std::string> DesktopFromUserDirs(const std::string& home) {
    std::string configHome = EnvironmentValue("XDG_CONFIG_HOME");
    if (configHome.empty()) {
        configHome = home + "/.config";
    }
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    constexpr std::string_view kHomeVariable = "$HOME";
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::optional<std::string> desktop;
    for (std::string line; std::getline(file, line);) {
        std::string_view value = line;
        if (value.ends_with('\r')) {
            value.remove_suffix(1);
        }
        if (!value.starts_with(kKey)) {
            continue;
        }
        value.remove_prefix(kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        std::string path = value.starts_with(kHomeVariable)
                               ? home + std::string(value.substr(kHomeVariable.size()))
                               : std::string(value);
        if (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        desktop = std::move(path);
    }
    return desktop;
}

}  // namespace

std::string GetSpecialFolderPath(int folderId) {
    std::string home = EnvironmentValue("HOME");
    if (folderId != kDesktopFolderId || home.empty()) {
        return {};
    }
    while (home.ends_with('/')) {
        home.pop_back();
    }
    if (std::optional<std::string> desktop = DesktopFromUserDirs(home)) {
        return *desktop;
    }
    return home + "/Desktop";
}

std::string DesktopFolderPath() {
    std::string path = GetSpecialFolderPath(kDesktopFolderId);
    if (path.empty()) {
        throw Failure("Path not found");
    }
    path.push_back(kNativeSeparator);
    return path;
}

}  // namespace tolvanex
