#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "desktop_folder.h"
#include "error_trap.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::FailureOf;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::WriteBytes;

// "$T" in a case stands for the temporary folder.
std::optional<std::string> InFolder(const char* text, const std::string& folder) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string result = text;
    if (const auto at = result.find("$T"); at != std::string::npos) {
        result.replace(at, 2, folder);
    }
    return result;
}

TEST(DesktopFolder, FollowsUserDirsElseHomeDesktop) {
    struct Case {
        const char* name;
        const char* home;        // nullptr: unset
        const char* configHome;  // nullptr: unset
        const char* userDirsAt;  // nullptr: no file
        const char* userDirs;
        const char* desktop;
    };
    const Case cases[] = {
        {"NoUserDirs", "$T", nullptr, nullptr, "", "$T/Desktop"},
        {"HomeEndsInSeparator", "$T/", nullptr, nullptr, "", "$T/Desktop"},
        {"UserDirsUnderHome", "$T", nullptr, "$T/.config/user-dirs.dirs",
         "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         "$T/Schreibtisch"},
        {"UserDirsUnderConfigHome", "$T", "$T/cfg", "$T/cfg/user-dirs.dirs",
         "XDG_DESKTOP_DIR=\"/srv/desk/\"\r\n", "/srv/desk"},
        {"ConfigHomeHidesHomeConfig", "$T", "$T/cfg", "$T/.config/user-dirs.dirs",
         "XDG_DESKTOP_DIR=\"$HOME/Elsewhere\"\n", "$T/Desktop"},
        {"LastLineWinsUnquoted", "$T", nullptr, "$T/.config/user-dirs.dirs",
         "XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=$HOME/two\n", "$T/two"},
        {"OtherFoldersOnly", "$T", nullptr, "$T/.config/user-dirs.dirs",
         "XDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_DESKTOP_DIR=\"$HOME/indented\"\n", "$T/Desktop"},
        {"HomeUnset", nullptr, nullptr, nullptr, "", ""},
        {"HomeEmpty", "", nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.userDirsAt != nullptr) {
            WriteBytes(*InFolder(c.userDirsAt, folder.Path()), c.userDirs);
        }
        const ScopedEnvironment home("HOME", InFolder(c.home, folder.Path()));
        const ScopedEnvironment configHome("XDG_CONFIG_HOME",
                                           InFolder(c.configHome, folder.Path()));
        const std::string desktop = *InFolder(c.desktop, folder.Path());
        EXPECT_EQ(GetSpecialFolderPath(kDesktopFolderId), desktop);
        if (desktop.empty()) {
            EXPECT_EQ(FailureOf([] { DesktopFolderPath(); }), "Path not found");
        } else {
            EXPECT_EQ(DesktopFolderPath(), desktop + "/");
        }
    }
}

TEST(GetSpecialFolderPath, KnowsNoFolderButTheDesktop) {
    TempFolder folder;
    const ScopedEnvironment home("HOME", folder.Path());
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(GetSpecialFolderPath(kDesktopFolderId), folder / "Desktop");
    EXPECT_EQ(GetSpecialFolderPath(5), "");
    EXPECT_EQ(GetSpecialFolderPath(-1), "");
}

}  // namespace
}  // namespace tolvanex
