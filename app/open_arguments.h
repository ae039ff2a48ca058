#pragma once

#include <string>
#include <vector>

namespace tolvanex {

class Form1;

// What the program's command line asks for.
struct WindowArguments {
    enum class Action { Open, Help, Version, Error };
    Action action = Action::Open;
    // The files and folders to add to the list, in order, as given.
    std::vector<std::string> paths;
    // Qt's own options with their values ("-style", "Fusion"), in order, for QApplication.
    std::vector<std::string> qtOptions;
    // With Error: what is wrong, as "tolvanex: " and this report it.
    std::string problem;
};

// Reads "tolvanex [--help | -V | --version] [QT-OPTION]... [--] [PATH...]". Qt's own options
// ("-style NAME", "-style=NAME", "-platform NAME", "-reverse", ...; with one dash or two)
// are kept for Qt; every other argument that is not an option is a path, and so is
// everything after "--"; any other option is an error.
WindowArguments ParseWindowArguments(int argc, const char* const* argv);

inline constexpr char kWindowHelp[] =
    "Usage: tolvanex [OPTION]... [PATH]...\n"
    "Open the Tolvanex window, which converts vCard files to XML.\n"
    "\n"
    "Each PATH is added to the file list: a file as it is, a folder as every file of its\n"
    "tree, as when it is dropped on the list.\n"
    "\n"
    "  -h, --help       show this text and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Qt's own options are taken too, such as -style NAME, -platform NAME[:OPTIONS],\n"
    "-platformtheme NAME, -stylesheet FILE, -reverse, -display DISPLAY and -geometry\n"
    "GEOMETRY (see qt6options(7) where it is installed).\n"
    "\n"
    "Full documentation: man tolvanex\n";

inline constexpr char kWindowHint[] =
    "Usage: tolvanex [OPTION]... [PATH]...\n"
    "Try 'tolvanex --help' for more information.\n";

// Adds the paths to the window's file list as a drop of them does: a file as one row, a
// folder as every file of its tree. A relative path is taken from the current folder.
void OpenPaths(Form1& window, const std::vector<std::string>& paths);

// Opens the paths once the window's event loop runs, after its usual start. Nothing when
// there are none.
void OpenPathsOnceStarted(Form1& window, std::vector<std::string> paths);

}  // namespace tolvanex
