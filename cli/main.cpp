// tolvanex-convert: converts vCard files to XML from the command line.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "add_folder.h"
#include "console.h"
#include "conversion_run.h"
#include "file_attributes.h"
#include "file_ops.h"
#include "file_rows.h"
#include "options.h"
#include "paths.h"
#include "target_checks.h"

namespace tolvanex::cli {
namespace {

constexpr char kCopyright[] =
    "Copyright (c) 2026 The Tolvanex developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr int kExitReported = 1;
constexpr int kExitRefused = 2;

// A private folder for the copy of standard input and for a document bound for standard
// output. Its paths sit in fixed buffers so that the signal handler can remove them.
char gScratchFolder[PATH_MAX];
char gStdinCopy[PATH_MAX];
char gScratchDocument[PATH_MAX];

void RemoveScratch() {
    if (gStdinCopy[0] != '\0') {
        ::unlink(gStdinCopy);
    }
    if (gScratchDocument[0] != '\0') {
        ::unlink(gScratchDocument);
    }
    if (gScratchFolder[0] != '\0') {
        ::rmdir(gScratchFolder);
    }
}

extern "C" void OnStopSignal(int signal) {
    RemovePendingTemporaryFile();
    RemoveScratch();
    ::_exit(128 + signal);
}

void HandleStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

class Scratch {
  public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { RemoveScratch(); }

    // Creates the folder on first use; returns the path of the name inside it.
    std::string Place(const char* name, char (&slot)[PATH_MAX]) {
        if (gScratchFolder[0] == '\0') {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                                  "/tolvanex-convert.XXXXXX";
            if (pattern.size() + 16 >= PATH_MAX) {
                ThrowErrno(ENAMETOOLONG, pattern);
            }
            if (::mkdtemp(pattern.data()) == nullptr) {
                ThrowErrno(errno, pattern);
            }
            std::strcpy(gScratchFolder, pattern.c_str());
        }
        const std::string path = std::string(gScratchFolder) + "/" + name;
        std::strcpy(slot, path.c_str());
        return path;
    }
};

// Copies standard input into a new file; raises a Failure naming what failed.
void CopyStandardInput(const std::string& path) {
    const int copy = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (copy < 0) {
        ThrowErrno(errno, path);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(copy);
            ThrowErrno(error, "standard input");
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(copy, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno != EINTR) {
                const int error = errno;
                ::close(copy);
                ThrowErrno(error, path);
            }
            written += put > 0 ? put : 0;
        }
    }
    if (::close(copy) != 0) {
        ThrowErrno(errno, path);
    }
}

// A PATH must name something that can be examined, and a folder must be readable.
bool CheckPath(const std::string& path, Console& console) {
    if (path.empty()) {
        console.Complain("an empty PATH names no file");
        return false;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        console.Complain(console.Shown(path) + ": " + std::strerror(errno));
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        DIR* folder = ::opendir(path.c_str());
        if (folder == nullptr) {
            console.Complain(console.Shown(path) + ": " + std::strerror(errno));
            return false;
        }
        ::closedir(folder);
    }
    return true;
}

// The folder that output goes into must exist and be a folder.
bool CheckFolder(const std::string& folder, Console& console) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        console.Complain(console.Shown(folder) + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        console.Complain(console.Shown(folder) + ": " + std::strerror(ENOTDIR));
        return false;
    }
    return true;
}

// Prints why the checks refused the run's targets; true when they passed.
bool TargetsPass(const TargetCheck& check, Console& console) {
    switch (check.refusal) {
        case TargetRefusal::None:
            return true;
        case TargetRefusal::TwoRowsOneTarget:
            console.Complain(console.Shown(check.target) + ": written from both " +
                             console.Shown(check.earlierSource) + " and " +
                             console.Shown(check.source) + "; nothing converted");
            break;
        case TargetRefusal::PerFileOverASource:
            console.Complain(console.Shown(check.target) + ": converting " +
                             console.Shown(check.source) +
                             " would write over this source of the run; nothing converted");
            break;
        case TargetRefusal::CombinedOverASource:
            console.Complain(console.Shown(check.target) +
                             ": the combined document would write over this source of the run; "
                             "nothing converted");
            break;
    }
    return false;
}

// Sends the finished document to standard output.
bool SendToStandardOutput(const std::string& document, Console& console) {
    std::ifstream file(document, std::ios::binary);
    if (!file) {
        return false;
    }
    std::cout << file.rdbuf();
    if (!std::cout.flush()) {
        console.Complain(std::string("standard output: ") + std::strerror(errno));
        return false;
    }
    return true;
}

int Run(const Options& options) {
    const char* term = std::getenv("TERM");
    const bool redrawable =
        ::isatty(STDERR_FILENO) == 1 && !(term != nullptr && std::string_view(term) == "dumb");
    Scratch scratch;
    const bool readsStdin =
        std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
    std::string stdinCopy;
    if (readsStdin) {
        try {
            stdinCopy = scratch.Place("stdin", gStdinCopy);
        } catch (const Failure& failure) {
            std::cerr << kProgram << ": " << Printable(failure.what()) << '\n';
            return kExitRefused;
        }
    }
    Console console(redrawable && !options.quiet, options.verbose, stdinCopy);

    if (std::count(options.paths.begin(), options.paths.end(), "-") > 1) {
        console.Complain("standard input ('-') can be read only once");
        return kExitRefused;
    }
    if (readsStdin && options.beside && !options.output) {
        console.Complain("--beside has no folder for standard input; use --out");
        return kExitRefused;
    }
    for (const std::string& path : options.paths) {
        if (path != "-" && !CheckPath(path, console)) {
            return kExitRefused;
        }
    }

    OutputPlace place;
    place.besideSource = options.beside;
    place.toChosenFolder = !options.beside;
    if (!options.beside) {
        std::error_code error;
        place.chosenFolder =
            options.outFolder.value_or(std::filesystem::current_path(error).string());
        if (!options.output && !CheckFolder(place.chosenFolder, console)) {
            return kExitRefused;
        }
    }
    std::string document;
    if (options.output && *options.output != "-") {
        document = *options.output;
        const std::filesystem::path parent = std::filesystem::path(document).parent_path();
        if (!CheckFolder(parent.empty() ? "." : parent.string(), console)) {
            return kExitRefused;
        }
        if (IsFolder(document)) {
            console.Complain(console.Shown(document) + ": " + std::strerror(EISDIR));
            return kExitRefused;
        }
    }

    const ErrorReporter reporter{
        .show = [&console](const std::string& message) { console.Complain(message); },
        .showDetails = [&console](const ReportDetails& details) { console.Report(details); },
    };

    VectorRows rows;
    const ScanHooks scan{
        .yield = [] {},
        .reporter = reporter,
        .folderError =
            [&console](const std::string& folder, const std::string& description) {
                console.Fail(console.Shown(folder) + ": " + description);
            },
    };
    const std::string pattern = "*." + options.extension;
    for (const std::string& path : options.paths) {
        if (path == "-") {
            rows.Add(stdinCopy);
            continue;
        }
        std::error_code error;
        const std::string absolute = std::filesystem::absolute(path, error).string();
        const std::string row = error ? path : absolute;
        if (IsFolder(row)) {
            CollectFolderFiles(std::string(WithoutTrailingSeparators(row)), pattern, scan,
                               [&rows](std::string file) { rows.Add(std::move(file)); });
        } else {
            rows.Add(row);
        }
    }
    if (rows.Count() == 0) {
        console.Complain("no files to convert (no file ends in ." + Printable(options.extension) +
                         " in the folders given)");
        return kExitRefused;
    }
    if (options.mode == ConversionMode::PerFile &&
        !TargetsPass(CheckTargets(rows, place), console)) {
        return kExitRefused;
    }
    if (options.mode == ConversionMode::Combined && options.output != "-" &&
        !TargetsPass(
            CheckCombinedTarget(rows, options.output.value_or(CombinedTargetPath(rows, place))),
            console)) {
        return kExitRefused;
    }

    if (readsStdin) {
        try {
            CopyStandardInput(stdinCopy);
        } catch (const Failure& failure) {
            console.Complain(Printable(failure.Path()) + ": " + failure.Description());
            return kExitRefused;
        }
    }

    ConversionHooks conversion;
    conversion.outputPlace = [&place] { return place; };
    conversion.progressValue = [&console](int percent) { console.SetPercent(percent); };
    conversion.progressText = [&console](const std::string& text) { console.SetText(text); };
    conversion.yield = [] {};
    conversion.reporter = reporter;
    conversion.format = options.format;
    conversion.jobs = options.jobs;

    if (options.output) {
        const bool toStandardOutput = *options.output == "-";
        if (toStandardOutput) {
            try {
                document = scratch.Place("output.xml", gScratchDocument);
            } catch (const Failure& failure) {
                console.Complain(Printable(failure.what()));
                return kExitRefused;
            }
        }
        ConvertVCFToSingleXML(document, rows, conversion);
        console.ClearProgress();
        if (toStandardOutput && !SendToStandardOutput(document, console)) {
            return kExitReported;
        }
        return console.Reported() ? kExitReported : 0;
    }

    std::string refusal;
    RunHooks hooks;
    hooks.conversion = conversion;
    hooks.mode = [&options] { return options.mode; };
    hooks.message = [&refusal](const std::string& text) { refusal = text; };
    hooks.setBusy = [](BusyMark) {};
    hooks.format = [&options] { return options.format; };

    ConversionRun run;
    const RunOutcome outcome = run.Start(rows, hooks);
    console.ClearProgress();
    if (outcome == RunOutcome::EmptyList || outcome == RunOutcome::MissingFolder ||
        outcome == RunOutcome::UnwritableFolder) {
        console.Complain(refusal);
        return kExitRefused;
    }
    return console.Reported() ? kExitReported : 0;
}

}  // namespace
}  // namespace tolvanex::cli

int main(int argc, char** argv) {
    using namespace tolvanex::cli;
    // A file-size limit must surface as a failed write, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    HandleStopSignals();

    Options options;
    switch (ParseArguments(argc, argv, options)) {
        case Parsed::Help:
            std::cout << HelpText();
            return 0;
        case Parsed::Version:
            std::cout << kProgram << ' ' << TOLVANEX_VERSION << '\n' << kCopyright;
            return 0;
        case Parsed::Error:
            return 2;
        case Parsed::Run:
            break;
    }
    return Run(options);
}
