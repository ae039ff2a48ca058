// tolvanex: the desktop window for converting vCard files to XML.
#include <QApplication>
#include <csignal>

#include "form1.h"
#include "qt_dialogs.h"
#include "settings_store.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file-size limit must surface as a failed write in the error report, not end the
    // program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The program reads no command-line arguments; Qt gets none of them either.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);

    tolvanex::QtDialogs dialogs;
    tolvanex::SettingsStore settings(tolvanex::SettingsStore::DefaultFilePath());
    tolvanex::Form1 window(dialogs, settings, QCoreApplication::applicationDirPath());
    window.show();
    return application.exec();
}
