// add_folder_bench: one click on "Add All VCF File(s) In Folder" in the main window, for
// comparison with the scan on its own (folder_scan_bench) on the same tree.
//
//   add_folder_bench FOLDER
//
// The window is built and shown with its own settings file (set QT_QPA_PLATFORM=offscreen
// for no display). The click is answered with the extension "vcf" and FOLDER; once its
// handler has ended, the window processes its pending events once, so the list lays out
// and paints its new rows. Prints "rows N" and "click SECONDS", the time from the click to
// the painted list. Exit status: 0 when the click asked for exactly the extension and the
// folder and showed nothing else, 1 otherwise, 2 for a usage error.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "form1.h"
#include "native_text.h"

namespace {

// Answers the extension prompt and the folder browser; anything else shown is noted.
class AddFolderDialogs final : public tolvanex::Dialogs {
  public:
    explicit AddFolderDialogs(QString folder) : folder_(std::move(folder)) {}

    int asked = 0;
    std::vector<QString> unexpected;

    void Message(QWidget*, const QString&, const QString& text) override {
        unexpected.push_back(text);
    }
    bool Question(QWidget*, const QString&, const QString& text) override {
        unexpected.push_back(text);
        return false;
    }
    QString InputText(QWidget*, const QString&, const QString&, const QString&) override {
        ++asked;
        return QStringLiteral("vcf");
    }
    QStringList OpenFiles(QWidget*, const QString& title, const QString&) override {
        unexpected.push_back(title);
        return {};
    }
    QString BrowseFolder(QWidget*, const QString&, const QString&) override {
        ++asked;
        return folder_;
    }
    bool ErrorReport(QWidget*, const QString& text, bool) override {
        unexpected.push_back(text);
        return false;
    }
    bool OpenFolder(const QString& folder) override {
        unexpected.push_back(folder);
        return true;
    }

  private:
    QString folder_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: add_folder_bench FOLDER\n", stderr);
        return 2;
    }
    const QString tree = tolvanex::FromNative(std::filesystem::absolute(argv[1]).string());

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QTemporaryDir programFolder;
    AddFolderDialogs dialogs(tree);
    tolvanex::SettingsStore settings(programFolder.filePath(QStringLiteral("Kelvarin.conf")));
    tolvanex::Form1 window(dialogs, settings, programFolder.path());
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton*>(QStringLiteral("PushButton5"))->click();
    QCoreApplication::processEvents();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    std::printf("rows %zu\nclick %.6f\n", window.FileList().Count(), seconds);
    for (const QString& text : dialogs.unexpected) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    return dialogs.asked == 2 && dialogs.unexpected.empty() ? 0 : 1;
}
