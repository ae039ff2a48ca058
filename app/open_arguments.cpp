#include "open_arguments.h"

#include <QTimer>
#include <filesystem>
#include <string_view>

#include "form1.h"

namespace tolvanex {

namespace {

// Qt's options (QGuiApplication's, QApplication's and the X11 platform's) by name, without
// the leading dash, and whether each takes a value.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// The Qt option an argument names ("-style", "--style=Fusion"), or none.
const QtOption* FindQtOption(std::string_view argument, std::string_view& name) {
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    name = argument.substr(0, argument.find('='));
    for (const QtOption& option : kQtOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

WindowArguments ParseWindowArguments(int argc, const char* const* argv) {
    WindowArguments arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string_view name;
        const QtOption* qt = nullptr;
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            arguments.paths.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            arguments.action = WindowArguments::Action::Help;
            return arguments;
        } else if (argument == "--version" || argument == "-V") {
            arguments.action = WindowArguments::Action::Version;
            return arguments;
        } else if ((qt = FindQtOption(argument, name)) != nullptr) {
            // Taken apart for Qt, which reads some of its options only as "-name VALUE".
            const std::size_t equals = argument.find('=');
            arguments.qtOptions.push_back("-" + std::string(name));
            if (qt->takesValue && equals != std::string_view::npos) {
                arguments.qtOptions.emplace_back(argument.substr(equals + 1));
            } else if (qt->takesValue && i + 1 < argc) {
                arguments.qtOptions.emplace_back(argv[++i]);
            } else if (qt->takesValue || equals != std::string_view::npos) {
                arguments.action = WindowArguments::Action::Error;
                arguments.paths = {std::string(argument)};
                arguments.problem =
                    qt->takesValue
                        ? "option '-" + std::string(name) + "' requires an argument"
                        : "option '-" + std::string(name) + "' doesn't allow an argument";
                return arguments;
            }
        } else {
            arguments.action = WindowArguments::Action::Error;
            arguments.paths = {std::string(argument)};
            arguments.problem = "unrecognized option '" + std::string(argument) + "'";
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
