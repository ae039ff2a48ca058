// tolvanex: the desktop window for converting vCard files to XML.
#include <QApplication>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "form1.h"
#include "open_arguments.h"
#include "qt_dialogs.h"
#include "settings_store.h"
#include "stop_signals.h"

namespace {

// The status after --help or --version: a text that could not be written all is a failure.
int Printed() {
    if (!std::cout.flush()) {
        std::cerr << "tolvanex: write error: " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tolvanex::OpenClosedStandardDescriptors();
    // A stop signal during a run leaves no temporary file and no target half rewritten.
    tolvanex::HandleSignals();
    const tolvanex::WindowArguments arguments = tolvanex::ParseWindowArguments(argc, argv);
    switch (arguments.action) {
        case tolvanex::WindowArguments::Action::Help:
            std::cout << tolvanex::kWindowHelp;
            return Printed();
        case tolvanex::WindowArguments::Action::Version:
            std::cout << "tolvanex " << TOLVANEX_VERSION << '\n';
            return Printed();
        case tolvanex::WindowArguments::Action::Error:
            std::cerr << "tolvanex: " << arguments.problem << '\n' << tolvanex::kWindowHint;
            return 2;
        case tolvanex::WindowArguments::Action::Open:
            break;
    }
    // The paths are the program's own arguments; Qt gets its own options only.
    std::vector<std::string> qtArguments{argc > 0 ? argv[0] : "tolvanex"};
    qtArguments.insert(qtArguments.end(), arguments.qtOptions.begin(), arguments.qtOptions.end());
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments) {
        qtArgv.push_back(argument.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    QApplication application(qtArgc, qtArgv.data());

    tolvanex::QtDialogs dialogs;
    tolvanex::SettingsStore settings(tolvanex::SettingsStore::DefaultFilePath());
    tolvanex::Form1 window(dialogs, settings, QCoreApplication::applicationDirPath());
    window.show();
    tolvanex::OpenPathsOnceStarted(window, arguments.paths);
    return application.exec();
}
