// window_run_bench: times "Start Converting" runs through the main window, for comparison
// with tolvanex-convert on the same files.
//
//   window_run_bench (--combined | --each) [--standard | --xcard] --out FOLDER [--runs N]
//                    [--warmup N] PATH...
//
// Each PATH that is a folder contributes every *.vcf file of its tree, as tolvanex-convert
// collects them; any other PATH is one row. The window is built and shown (set
// QT_QPA_PLATFORM=offscreen for no display) and the rows are added. Then, for each run, the
// output folder is emptied, the mode, "Save results to this folder:" and the folder are set
// through the window's own controls, and Start Converting is clicked; the time from the
// click to the end of its handler is one run. Messages and error reports are answered at
// once. --standard checks "One contact per card", --xcard chooses "xCard (RFC 6351)" in the
// output format list. Prints
// one line per timed run, "run SECONDS", and at the end the process's peak resident set,
// "peak KIB". Exit status: 0 when every run ended with "Done." and no report, 1 otherwise,
// 2 for a usage error.
#include <sys/resource.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "add_folder.h"
#include "file_attributes.h"
#include "form1.h"
#include "native_text.h"

namespace {

// Answers every dialog at once and keeps what it was told.
class SilentDialogs final : public tolvanex::Dialogs {
  public:
    std::vector<QString> messages;
    std::vector<QString> reports;

    void Message(QWidget*, const QString&, const QString& text) override {
        messages.push_back(text);
    }
    bool Question(QWidget*, const QString&, const QString&) override { return false; }
    QString InputText(QWidget*, const QString&, const QString&, const QString&) override {
        return QString();
    }
    QStringList OpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(QWidget*, const QString&, const QString&) override { return QString(); }
    bool ErrorReport(QWidget*, const QString& text, bool) override {
        reports.push_back(text);
        return false;
    }
    bool OpenFolder(const QString&) override { return true; }
};

struct Options {
    const char* mode = nullptr;  // the option button's name
    bool standard = false;       // "One contact per card" checked
    bool xcard = false;          // xCard chosen as the output format
    std::string out;
    int runs = 10;
    int warmup = 2;
    std::vector<std::string> paths;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--combined") == 0) {
            options.mode = "Option1";
        } else if (std::strcmp(argv[i], "--each") == 0) {
            options.mode = "Option2";
        } else if (std::strcmp(argv[i], "--standard") == 0) {
            options.standard = true;
        } else if (std::strcmp(argv[i], "--xcard") == 0) {
            options.xcard = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            options.out = argv[++i];
        } else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
            options.runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--warmup") == 0 && hasValue) {
            options.warmup = std::atoi(argv[++i]);
        } else {
            options.paths.emplace_back(argv[i]);
        }
    }
    return options.mode != nullptr && !options.out.empty() && options.runs > 0 &&
           options.warmup >= 0 && !options.paths.empty();
}

void Empty(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(
            "Usage: window_run_bench (--combined | --each) [--standard | --xcard] --out FOLDER "
            "[--runs N] [--warmup N] PATH...\n",
            stderr);
        return 2;
    }

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QTemporaryDir programFolder;
    SilentDialogs dialogs;
    tolvanex::SettingsStore settings(programFolder.filePath(QStringLiteral("Kelvarin.conf")));
    tolvanex::Form1 window(dialogs, settings, programFolder.path());
    window.show();

    const tolvanex::ScanHooks scan{[] {}, window.Reporter()};
    for (const std::string& path : options.paths) {
        const std::string absolute = std::filesystem::absolute(path).string();
        if (tolvanex::IsFolder(absolute)) {
            tolvanex::CollectFolderFiles(absolute, "*.vcf", scan, [&window](std::string file) {
                window.FileList().Add(std::move(file));
            });
        } else {
            window.FileList().Add(absolute);
        }
    }
    QCoreApplication::processEvents();
    if (options.standard) {
        window.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    }
    if (options.xcard) {
        auto* formats = window.findChild<QComboBox*>(QStringLiteral("Combo1"));
        formats->setCurrentIndex(formats->findText(QStringLiteral("xCard (RFC 6351)")));
    }

    bool allDone = true;
    for (int run = 0; run < options.warmup + options.runs; ++run) {
        Empty(options.out);
        dialogs.messages.clear();
        window.findChild<QRadioButton*>(QLatin1String(options.mode))->click();
        window.findChild<QRadioButton*>(QStringLiteral("Option3"))->click();
        window.findChild<QLineEdit*>(QStringLiteral("Text1"))
            ->setText(tolvanex::FromNative(options.out));

        QElapsedTimer clock;
        clock.start();
        window.findChild<QPushButton*>(QStringLiteral("PushButton2"))->click();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

        allDone = allDone && dialogs.messages.size() == 1 &&
                  dialogs.messages.front() == QLatin1String(tolvanex::kDoneMessage);
        if (run >= options.warmup) {
            std::printf("run %.6f\n", seconds);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak %ld\n", usage.ru_maxrss);
    for (const QString& report : dialogs.reports) {
        std::fprintf(stderr, "%s\n", qPrintable(report));
    }
    return allDone && dialogs.reports.empty() ? 0 : 1;
}
