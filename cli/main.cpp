// tolvanex-convert: converts vCard files to XML from the command line.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "add_folder.h"
#include "conversion_run.h"
#include "file_tests.h"
#include "paths.h"

namespace {

constexpr char kUsage[] =
    "Usage: tolvanex-convert [--combined | --each] [--out FOLDER | --beside] [--ext EXT]\n"
    "                        [--quiet] PATH...\n"
    "\n"
    "Converts vCard files to XML. Each PATH that is a folder contributes every file of its\n"
    "tree whose name matches *.EXT; any other PATH is converted as given.\n"
    "\n"
    "  --combined   write one output.xml with one contact per file (the default)\n"
    "  --each       write one XML file per vCard file, named after it\n"
    "  --out FOLDER write into FOLDER (the default is the current folder)\n"
    "  --beside     write beside the vCard files (output.xml beside the first one)\n"
    "  --ext EXT    the extension a folder's files must have (default: vcf; * for all)\n"
    "  --quiet      show no progress line\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when all went well, 1 when a failure was reported, 2 when nothing\n"
    "could be converted (no files, a missing or unwritable output folder, or a usage\n"
    "error).\n";

constexpr int kExitReported = 1;
constexpr int kExitRefused = 2;

struct Options {
    tolvanex::ConversionMode mode = tolvanex::ConversionMode::Combined;
    bool beside = false;
    std::string outFolder;
    std::string extension = "vcf";
    bool quiet = false;
    std::vector<std::string> paths;
};

enum class Parsed { Run, Help, Version, Error };

Parsed ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            options.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            return Parsed::Help;
        } else if (argument == "--version") {
            return Parsed::Version;
        } else if (argument == "--combined") {
            options.mode = tolvanex::ConversionMode::Combined;
        } else if (argument == "--each") {
            options.mode = tolvanex::ConversionMode::PerFile;
        } else if (argument == "--beside") {
            options.beside = true;
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if ((argument == "--out" || argument == "--ext") && i + 1 < argc) {
            (argument == "--out" ? options.outFolder : options.extension) = argv[++i];
            options.beside = options.beside && argument != "--out";
        } else {
            std::cerr << "tolvanex-convert: unknown or incomplete option '" << argument << "'\n";
            return Parsed::Error;
        }
    }
    if (options.extension.empty()) {
        std::cerr << "tolvanex-convert: --ext needs a non-empty extension\n";
        return Parsed::Error;
    }
    return Parsed::Run;
}

// On a terminal, line breaks as the message box would show them; elsewhere the exact text.
std::string ForDisplay(const std::string& message, bool terminal) {
    if (!terminal) {
        return message;
    }
    std::string shown;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r') {
            shown.push_back('\n');
            if (i + 1 < message.size() && message[i + 1] == '\n') {
                ++i;
            }
        } else {
            shown.push_back(message[i]);
        }
    }
    return shown;
}

class Console {
  public:
    Console(bool terminal, bool showProgress) : terminal_(terminal), showProgress_(showProgress) {}

    void Report(const std::string& message) {
        ClearProgress();
        std::cerr << ForDisplay(message, terminal_) << '\n' << std::flush;
        reported_ = true;
        ShowProgress();
    }

    void SetPercent(int percent) {
        percent_ = percent;
        ShowProgress();
    }

    void SetText(const std::string& text) {
        text_ = text == tolvanex::kIdleProgressText ? std::string() : text;
        ShowProgress();
    }

    void ClearProgress() {
        if (showProgress_ && shown_) {
            std::cerr << "\r\x1b[K" << std::flush;
            shown_ = false;
        }
    }

    bool Reported() const { return reported_; }

  private:
    void ShowProgress() {
        if (!showProgress_ || text_.empty()) {
            ClearProgress();
            return;
        }
        std::cerr << '\r' << text_ << "  " << percent_ << "%\x1b[K" << std::flush;
        shown_ = true;
    }

    bool terminal_;
    bool showProgress_;
    bool shown_ = false;
    bool reported_ = false;
    int percent_ = 0;
    std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must surface as a failed write, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);

    Options options;
    switch (ParseArguments(argc, argv, options)) {
        case Parsed::Help:
            std::cout << kUsage;
            return 0;
        case Parsed::Version:
            std::cout << "tolvanex-convert " << TOLVANEX_VERSION << '\n';
            return 0;
        case Parsed::Error:
            std::cerr << kUsage;
            return kExitRefused;
        case Parsed::Run:
            break;
    }

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    Console console(terminal, terminal && !options.quiet);
    tolvanex::ErrorReporter reporter;
    reporter.show = [&console](const std::string& m) { console.Report(m); };

    tolvanex::VectorRows rows;
    const tolvanex::ScanHooks scan{[] {}, reporter};
    const std::string pattern = "*." + options.extension;
    for (const std::string& path : options.paths) {
        std::error_code error;
        const std::string absolute = std::filesystem::absolute(path, error).string();
        const std::string row = error ? path : absolute;
        if (tolvanex::IsFolder(row)) {
            tolvanex::CollectFolderFiles(std::string(tolvanex::WithoutTrailingSeparators(row)),
                                         pattern, scan,
                                         [&rows](std::string file) { rows.Add(std::move(file)); });
        } else {
            rows.Add(row);
        }
    }

    tolvanex::OutputPlace place;
    place.besideSource = options.beside;
    place.toChosenFolder = !options.beside;
    if (!options.beside) {
        std::error_code error;
        place.chosenFolder = options.outFolder.empty()
                                 ? std::filesystem::current_path(error).string()
                                 : options.outFolder;
    }

    std::string refusal;
    tolvanex::RunHooks hooks;
    hooks.conversion.outputPlace = [&place] { return place; };
    hooks.conversion.progressValue = [&console](int percent) { console.SetPercent(percent); };
    hooks.conversion.progressText = [&console](const std::string& t) { console.SetText(t); };
    hooks.conversion.yield = [] {};
    hooks.conversion.reporter = reporter;
    hooks.mode = [&options] { return options.mode; };
    hooks.message = [&refusal](const std::string& text) { refusal = text; };
    hooks.setBusy = [](bool) {};

    tolvanex::ConversionRun run;
    const tolvanex::RunOutcome outcome = run.Start(rows, hooks);
    console.ClearProgress();
    if (outcome == tolvanex::RunOutcome::EmptyList ||
        outcome == tolvanex::RunOutcome::MissingFolder ||
        outcome == tolvanex::RunOutcome::UnwritableFolder) {
        std::cerr << refusal << '\n';
        return kExitRefused;
    }
    return console.Reported() ? kExitReported : 0;
}
