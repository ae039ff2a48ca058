#include "open_arguments.h"

#include <QTimer>
#include <filesystem>
#include <string_view>

#include "form1.h"

namespace tolvanex {

WindowArguments ParseWindowArguments(int argc, const char* const* argv) {
    WindowArguments arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            arguments.paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            arguments.action = WindowArguments::Action::Help;
            return arguments;
        } else if (argument == "--version") {
            arguments.action = WindowArguments::Action::Version;
            return arguments;
        } else {
            arguments.action = WindowArguments::Action::Error;
            arguments.paths = {std::string(argument)};
            return arguments;
        }
    }
    return arguments;
}

void OpenPaths(Form1& window, const std::vector<std::string>& paths) {
    std::vector<std::string> absolute;
    for (const std::string& path : paths) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(path, error);
        absolute.push_back(error ? path : full.string());
    }
    window.AddPathsAsDropped(absolute);
}

void OpenPathsOnceStarted(Form1& window, std::vector<std::string> paths) {
    if (paths.empty()) {
        return;
    }
    QTimer::singleShot(0, &window,
                       [&window, paths = std::move(paths)] { OpenPaths(window, paths); });
}

}  // namespace tolvanex
