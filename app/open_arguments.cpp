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

// An option's name between two texts. (Appended rather than added with +, which GCC 12
// mistakes for an overlapping copy.)
std::string AroundName(std::string_view before, std::string_view name, std::string_view after) {
    std::string text(before);
    text.append(name).append(after);
    return text;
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
            const std::size_t equals = argument.find('=');
            const bool joined = equals != std::string_view::npos;
            if (qt->takesValue ? !joined && i + 1 >= argc : joined) {
                arguments.action = WindowArguments::Action::Error;
                arguments.paths = {std::string(argument)};
                arguments.problem = AroundName(
                    "option '-", name,
                    qt->takesValue ? "' requires an argument" : "' doesn't allow an argument");
                return arguments;
            }
            // Taken apart for Qt, which reads some of its options only as "-name VALUE".
            arguments.qtOptions.push_back(AroundName("-", name, ""));
            if (qt->takesValue) {
                arguments.qtOptions.emplace_back(joined ? argument.substr(equals + 1)
                                                        : std::string_view(argv[++i]));
            }
        } else {
            arguments.action = WindowArguments::Action::Error;
            arguments.paths = {std::string(argument)};
            arguments.problem = AroundName("unrecognized option '", argument, "'");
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
