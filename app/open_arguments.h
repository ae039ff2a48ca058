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
};

// Reads "tolvanex [--help | --version] [--] [PATH...]". Every argument that is not one of
// these options is a path, and so is everything after "--"; any other option is an error.
WindowArguments ParseWindowArguments(int argc, const char* const* argv);

inline constexpr char kWindowHelp[] =
    "Usage: tolvanex [OPTION]... [PATH]...\n"
    "Open the Tolvanex window, which converts vCard files to XML.\n"
    "\n"
    "Each PATH is added to the file list: a file as it is, a folder as every file of its\n"
    "tree, as when it is dropped on the list.\n"
    "\n"
    "  -h, --help       show this text and exit\n"
    "      --version    show the version and exit\n"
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
