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
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "add_folder.h"
#include "console.h"
#include "conversion_run.h"
#include "file_attributes.h"
#include "file_ops.h"
#include "file_rows.h"
#include "options.h"
#include "paths.h"
#include "stylesheet.h"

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

// The file itself when it exists, else its path made plain, for telling two paths apart.
std::string Identity(const std::string& path) {
    std::error_code error;
    const std::filesystem::path plain = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal().string() : plain.string();
}

// From this many paths in one folder on, the folder is listed once to tell its symbolic
// links, rather than asking for the status of each path.
constexpr std::size_t kListFrom = 32;

// Identity for many paths in few folders: a folder is resolved once and held open, and a
// file that is not a symbolic link is its folder's identity and its name.
class Identities {
  public:
    Identities() = default;
    Identities(const Identities&) = delete;
    Identities& operator=(const Identities&) = delete;
    ~Identities() {
        for (const auto& [path, folder] : folders_) {
            if (folder.handle >= 0) {
                ::close(folder.handle);
            }
        }
    }

    // Readies the folders that hold many of the paths: each is listed once for its links.
    void Expect(const std::vector<std::string>& paths) {
        std::map<std::string_view, std::size_t> counts;
        std::string_view folder;
        std::string_view name;
        for (const std::string& path : paths) {
            if (SplitPlain(path, folder, name)) {
                ++counts[folder];
            }
        }
        for (const auto& [path, count] : counts) {
            Folder& held = Hold(path);
            if (count >= kListFrom && !held.listed) {
                ListLinks(held, count);
            }
        }
    }

    std::string Of(const std::string& path) {
        std::string_view folderPath;
        std::string_view name;
        if (!SplitPlain(path, folderPath, name)) {
            return Identity(path);
        }
        const Folder& folder = Hold(folderPath);
        bool link = false;
        if (folder.listed) {
            link = folder.links.count(name) != 0;
        } else {
            // The file's own entry, found by its bare name in the open folder.
            const int handle = folder.handle;
            struct stat status {};
            link =
                ::fstatat(handle >= 0 ? handle : AT_FDCWD,
                          handle >= 0 ? path.c_str() + (name.data() - path.data()) : path.c_str(),
                          &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode);
        }
        if (link) {
            return Identity(path);
        }
        std::string identity = folder.identity;
        if (!identity.empty() && identity.back() != '/') {
            identity += '/';
        }
        identity += name;
        return identity;
    }

  private:
    struct Folder {
        std::string identity;
        int handle = -1;
        // Listed: the names in it that are symbolic links.
        bool listed = false;
        std::set<std::string, std::less<>> links;
    };

    // Splits a path whose identity goes by its folder, one with a name other than "." or
    // ".." after a separator, into its folder and its name.
    static bool SplitPlain(std::string_view path, std::string_view& folder,
                           std::string_view& name) {
        const std::size_t separator = path.rfind('/');
        if (separator == std::string_view::npos) {
            return false;
        }
        name = path.substr(separator + 1);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        const std::size_t end = path.find_last_not_of('/', separator);
        folder = end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1);
        return true;
    }

    Folder& Hold(std::string_view path) {
        // Paths come folder by folder: the folder of the path before is most often asked for.
        if (last_ != folders_.end() && last_->first == path) {
            return last_->second;
        }
        last_ = folders_.find(path);
        if (last_ == folders_.end()) {
            last_ = folders_.emplace(std::string(path), Folder()).first;
            last_->second.identity = Identity(last_->first);
            last_->second.handle = ::open(last_->first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return last_->second;
    }

    // Lists the folder's links, unless the folder is far larger than the paths asked about
    // in it (an entry takes 16 bytes or more of a folder's size on common file systems) or
    // its listing does not tell the kind of each entry; the paths are then asked about one
    // by one.
    static void ListLinks(Folder& folder, std::size_t paths) {
        struct stat status {};
        if (folder.handle < 0 || ::fstat(folder.handle, &status) != 0 ||
            static_cast<std::size_t>(status.st_size) / 16 > paths * 16) {
            return;
        }
        const int fd = ::openat(folder.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            return;
        }
        std::set<std::string, std::less<>> links;
        bool told = true;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                told = errno == 0;
                break;
            }
            if (entry->d_type == DT_UNKNOWN) {
                told = false;
                break;
            }
            if (entry->d_type == DT_LNK) {
                links.insert(entry->d_name);
            }
        }
        ::closedir(dir);
        if (told) {
            folder.listed = true;
            folder.links = std::move(links);
        }
    }

    std::map<std::string, Folder, std::less<>> folders_;
    std::map<std::string, Folder, std::less<>>::iterator last_ = folders_.end();
};

// The rows' paths, with their folders readied for telling their identities.
std::vector<std::string> ExpectedSources(const FileRows& rows, Identities& identities) {
    std::vector<std::string> paths;
    paths.reserve(rows.Count());
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        paths.push_back(rows.PathAt(row));
    }
    identities.Expect(paths);
    return paths;
}

std::unordered_set<std::string> SourceIdentities(const FileRows& rows, Identities& identities) {
    std::unordered_set<std::string> sources;
    for (const std::string& path : ExpectedSources(rows, identities)) {
        sources.insert(identities.Of(path));
    }
    return sources;
}

// A per-file run where two rows would write the same file, or a row would write over a
// source of the run, is refused before anything is written.
bool CheckTargets(const FileRows& rows, const OutputPlace& place, std::string_view extension,
                  Console& console) {
    Identities identities;
    const std::unordered_set<std::string> sources = SourceIdentities(rows, identities);
    std::vector<std::string> targets;
    targets.reserve(rows.Count());
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        targets.push_back(PerFileTargetPath(rows.PathAt(row), place, extension));
    }
    identities.Expect(targets);
    // Each target's identity, with the row that writes it.
    std::unordered_map<std::string, std::size_t> writers;
    writers.reserve(targets.size());
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        const std::string& target = targets[row - 1];
        std::string identity = identities.Of(target);
        const auto [earlier, added] = writers.try_emplace(std::move(identity), row);
        const std::string source = rows.PathAt(row);
        if (!added) {
            console.Complain(console.Shown(target) + ": written from both " +
                             console.Shown(rows.PathAt(earlier->second)) + " and " +
                             console.Shown(source) + "; nothing converted");
            return false;
        }
        if (sources.count(earlier->first) != 0) {
            console.Complain(console.Shown(target) + ": converting " + console.Shown(source) +
                             " would write over this source of the run; nothing converted");
            return false;
        }
    }
    return true;
}

// A combined document that would replace one of its own sources is refused likewise.
bool CheckCombinedTarget(const FileRows& rows, const std::string& target, Console& console) {
    Identities identities;
    const std::vector<std::string> sources = ExpectedSources(rows, identities);
    const std::string identity = identities.Of(target);
    for (const std::string& source : sources) {
        if (identities.Of(source) == identity) {
            console.Complain(console.Shown(target) +
                             ": the combined document would write over this source of the run; "
                             "nothing converted");
            return false;
        }
    }
    return true;
}

// The folder of the shipped stylesheets, found from this program's own file.
std::string ShippedFormatsFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    return formats::FormatsFolder(error ? std::string(".") : program.parent_path().string());
}

struct FormatEntry {
    std::string name;
    std::string title;
    std::string extension;
};

// Prints the formats, one a line: the short name, the title and the extension in columns.
// A shipped stylesheet that does not compile is reported and left out.
int ListFormats() {
    std::vector<FormatEntry> entries = {{"records", "Contact records", ".xml"},
                                        {"xcard", "xCard (RFC 6351)", ".xml"}};
    bool failed = false;
    for (const formats::ShippedFormat& shipped : formats::ShippedFormats(ShippedFormatsFolder())) {
        try {
            const auto stylesheet = formats::Stylesheet::Load(shipped.path);
            entries.push_back({shipped.name, stylesheet->Title(), stylesheet->Extension()});
        } catch (const Failure& failure) {
            std::cerr << kProgram << ": " << Printable(failure.Path()) << ": "
                      << Printable(failure.Description()) << '\n'; failed = true;
        }
    }
    std::size_t nameWidth = 0;
    std::size_t titleWidth = 0;
    for (const FormatEntry& entry : entries) {
        nameWidth = std::max(nameWidth, entry.name.size());
        titleWidth = std::max(titleWidth, entry.title.size());
    }
    for (const FormatEntry& entry : entries) {
        std::cout << Printable(entry.name) << std::string(nameWidth + 2 - entry.name.size(), ' ')
                  << Printable(entry.title) << std::string(titleWidth + 2 - entry.title.size(), ' ')
                  << entry.extension << '\n';
    }
    return failed ? kExitReported : 0;
}

// The stylesheet that --format or --stylesheet names, compiled; none for the records and
// xCard. Raises a Failure naming what cannot be had.
std::shared_ptr<const DocumentTransform> ChosenStylesheet(const Options& options) {
    if (!options.stylesheet.empty()) {
        return formats::Stylesheet::Load(options.stylesheet);
    }
    if (options.shippedFormat.empty()) {
        return nullptr;
    }
    for (const formats::ShippedFormat& shipped : formats::ShippedFormats(ShippedFormatsFolder())) {
        if (shipped.name == options.shippedFormat) {
            return formats::Stylesheet::Load(shipped.path);
        }
    }
    throw Failure("unknown format '" + Printable(options.shippedFormat) + "' (see --list-formats)");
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

    std::shared_ptr<const DocumentTransform> transform;
    try {
        transform = ChosenStylesheet(options);
    } catch (const Failure& failure) {
        console.Complain(failure.Path().empty() ? failure.Description()
                                                : console.Shown(failure.Path()) + ": " +
                                                      Printable(failure.Description()));
        return kExitRefused;
    }
    const std::string_view extension =
        transform ? std::string_view(transform->Extension()) : kXmlExtension;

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
    if (options.mode == ConversionMode::PerFile && !CheckTargets(rows, place, extension, console)) {
        return kExitRefused;
    }
    if (options.mode == ConversionMode::Combined && options.output != "-" &&
        !CheckCombinedTarget(
            rows, options.output.value_or(CombinedTargetPath(rows, place, extension)), console)) {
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
    conversion.transform = transform;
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
    hooks.transform = [&transform] { return transform; };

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
        case Parsed::ListFormats:
            return ListFormats();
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
