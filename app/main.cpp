// tolvanex: the desktop window for converting vCard files to XML.
#include <QApplication>
#include <csignal>
#include <iostream>

#include "form1.h"
#include "open_arguments.h"
#include "qt_dialogs.h"
#include "settings_store.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit must surface as a failed write in the error report, not end the
    // program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const tolvanex::WindowArguments arguments = tolvanex::ParseWindowArguments(argc, argv);
    switch (arguments.action) {
        case tolvanex::WindowArguments::Action::Help:
            std::cout << tolvanex::kWindowHelp;
            return 0;
        case tolvanex::WindowArguments::Action::Version:
            std::cout << "tolvanex " << TOLVANEX_VERSION << '\n';
            return 0;
        case tolvanex::WindowArguments::Action::Error:
            std::cerr << "tolvanex: unrecognized option '" << arguments.paths.front() << "'\n"
                      << tolvanex::kWindowHint;
            return 2;
        case tolvanex::WindowArguments::Action::Open:
            break;
    }
    // The paths are the program's own arguments; Qt gets none of them.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);

    tolvanex::QtDialogs dialogs;
    tolvanex::SettingsStore settings(tolvanex::SettingsStore::DefaultFilePath());
    tolvanex::Form1 window(dialogs, settings, QCoreApplication::applicationDirPath());
    window.show();
    tolvanex::OpenPathsOnceStarted(window, arguments.paths);
    return application.exec();
}
