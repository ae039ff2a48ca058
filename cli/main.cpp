// tolvanex-convert: converts vCard files to XML from the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "add_folder.h"
#include "console.h"
#include "conversion_run.h"
#include "file_identity.h"
#include "file_intake.h"
#include "file_ops.h"
#include "file_rows.h"
#include "options.h"
#include "path_checks.h"
#include "stop_signals.h"
#include "stylesheet.h"
#include "target_checks.h"

namespace tolvanex::cli {
namespace {

// Printed by --version under the line with the program's name and version; Printed then sets the
// exit status from whether standard output took it all.
constexpr char kCopyright[] =
    "Copyright (c) 2026 The Tolvanex developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// kExitReported means a failure was reported or a printed text could not be written, while the
// other files were still converted; kExitRefused means the run stopped before converting anything.
constexpr int kExitReported = 1;
constexpr int kExitRefused = 2;

// Prints the refusal, if any, of a path check; true when the path passed.
bool PathPasses(const std::optional<PathRefusal>& refusal, Console& console) {
    // The refused path is shown as the user typed it, through Console::Shown; Complain does not
    // mark the run as reported, and the caller stops with kExitRefused.
    if (refusal) {
        console.Complain(console.Shown(refusal->path) + ": " + refusal->description);
    }
    return !refusal;
}

// Prints why the checks refused the run's targets; true when they passed.
bool TargetsPass(const TargetCheck& check, Console& console) {
    // Each refusal prints one complaint and breaks to the final return false; only None passes.
    switch (check.refusal) {
        case TargetRefusal::None:
            return true;
        case TargetRefusal::TwoRowsOneTarget: {
            std::error_code error;
            // When the two rows reach the same file through different spellings or links, the
            // message says it is written twice; if equivalent fails it returns false with error
            // set, so the two-source wording is used.
            if (std::filesystem::equivalent(check.earlierSource, check.source, error)) {
                console.Complain(console.Shown(check.target) + ": written twice from " +
                                 console.Shown(check.source) + "; nothing converted");
                break;
            }
            console.Complain(console.Shown(check.target) + ": written from both " +
                             console.Shown(check.earlierSource) + " and " +
                             console.Shown(check.source) + "; nothing converted");
            break;
        }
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

// The source of the run that standard output is, when it is a regular file: the document
// would be appended to its own source.
std::optional<std::string> SourceAsStandardOutput(const FileRows& rows) {
    // Standard output that is not a regular file, such as a pipe or a terminal, cannot be a
    // source, so no row is looked at. Otherwise each row, numbered 1 to Count, is stat'ed and
    // compared by IdentityOf, and the first match is returned; a row that cannot be stat'ed is
    // passed over.
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode)) {
        return std::nullopt;
    }
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        std::string source = rows.PathAt(row);
        struct stat status {};
        if (::stat(source.c_str(), &status) == 0 && IdentityOf(status) == IdentityOf(output)) {
            return source;
        }
    }
    return std::nullopt;
}

// The status after --help, --version or --list-formats: a text that could not be written
// all is a failure.
int Printed() {
    // A flush that fails leaves the stream bad; errno is printed as the cause and a help, version
    // or format listing then exits with kExitReported.
    if (!std::cout.flush()) {
        std::cerr << kProgram << ": write error: " << std::strerror(errno) << '\n';
        return kExitReported;
    }
    return 0;
}

// The folder of the shipped stylesheets, found from this program's own file.
std::string ShippedFormatsFolder() {
    std::error_code error;
    // /proc/self/exe is the running program's file on Linux, resolved through links by canonical,
    // and FormatsFolder is given the folder that holds it; when it cannot be resolved, '.' is used
    // instead.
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
    // The two built-in formats come first, then each shipped stylesheet that compiles. Columns are
    // padded to the longest name and title plus two spaces, counted in bytes of the raw text: with
    // only records and xcard, nameWidth is 7 and xcard gets four spaces.
    std::vector<FormatEntry> entries = {{"records", "Contact records", ".xml"},
                                        {"xcard", "xCard (RFC 6351)", ".xml"}};
    bool failed = false;
    for (const formats::ShippedFormat& shipped : formats::ShippedFormats(ShippedFormatsFolder())) {
        try {
            const auto stylesheet = formats::Stylesheet::Load(shipped.path);
            entries.push_back({shipped.name, stylesheet->Title(), stylesheet->Extension()});
        } catch (const Failure& failure) {
            std::cerr << kProgram << ": " << Printable(failure.Path()) << ": "
                      << Printable(failure.Description()) << '\n';
            failed = true;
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
    const int printed = Printed();
    // A stylesheet that failed still leaves the listing printed, but the status is kExitReported
    // either way.
    return failed ? kExitReported : printed;
}

// The stylesheet that --format or --stylesheet names, compiled; none for the records and
// xCard. Raises a Failure naming what cannot be had.
std::shared_ptr<const DocumentTransform> ChosenStylesheet(const Options& options) {
    // The parser leaves at most one of stylesheet and shippedFormat set, the one given last; with
    // neither, nullptr means the records, xCard or standard output is written without a transform.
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

int Run(const Options& options) {
    const char* term = std::getenv("TERM");
    // Progress is redrawn only on a terminal whose TERM is not 'dumb'; an unset TERM still counts
    // as redrawable.
    const bool redrawable =
        ::isatty(STDERR_FILENO) == 1 && !(term != nullptr && std::string_view(term) == "dumb");
    const bool readsStdin =
        std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
    // A document that goes to a terminal starts on a line of its own, without a progress line.
    const bool documentOnTerminal = options.output == "-" && ::isatty(STDOUT_FILENO) == 1;
    // stdinSource is the row name the conversion uses for standard input, shown back as '-'; it is
    // empty when no PATH was '-'.
    Console console(redrawable && !options.quiet && !documentOnTerminal, options.verbose,
                    readsStdin ? kStandardInputPath : "");
    // Done before any message, so that each path in a complaint is shown the way it was typed.
    console.KnowTyped(options.paths);

    std::shared_ptr<const DocumentTransform> transform;
    try {
        transform = ChosenStylesheet(options);
    } catch (const Failure& failure) {
        // A failure with a path names it as typed, with its description made printable; one
        // without a path prints its description as it stands.
        console.Complain(failure.Path().empty() ? failure.Description()
                                                : console.Shown(failure.Path()) + ": " +
                                                      Printable(failure.Description()));
        return kExitRefused;
    }
    // The targets' extension, used by the target checks below: the stylesheet's own, or
    // kXmlExtension when there is no transform.
    const std::string_view extension =
        transform ? std::string_view(transform->Extension()) : kXmlExtension;

    // These argument checks come before any folder is scanned, so a refused command line writes
    // nothing.
    if (std::count(options.paths.begin(), options.paths.end(), "-") > 1) {
        console.Complain("standard input ('-') can be read only once");
        return kExitRefused;
    }
    if (readsStdin && options.beside && !options.output) {
        console.Complain("--beside has no folder for standard input; use --out");
        return kExitRefused;
    }
    for (const std::string& path : options.paths) {
        if (path.empty()) {
            console.Complain("an empty PATH names no file");
            return kExitRefused;
        }
        if (path != "-" && !PathPasses(CheckSourcePath(path), console)) {
            return kExitRefused;
        }
    }

    // value_or takes its argument eagerly, so current_path runs even when --out is given; its
    // error counts only when neither --out nor --output names where to write.
    OutputPlace place;
    place.folder = options.beside ? OutputFolder::BesideSource : OutputFolder::Chosen;
    if (!options.beside) {
        std::error_code error;
        place.chosenFolder =
            options.outFolder.value_or(std::filesystem::current_path(error).string());
        if (error && !options.outFolder && !options.output) {
            console.Complain("the current folder: " + error.message());
            return kExitRefused;
        }
        // With --output the combined document has its own file, so the chosen folder is not
        // checked.
        if (!options.output && !PathPasses(CheckOutputFolder(place.chosenFolder), console)) {
            return kExitRefused;
        }
    }
    std::string document;
    if (options.output && *options.output != "-") {
        document = *options.output;
        if (!PathPasses(CheckDocumentPath(document), console)) {
            return kExitRefused;
        }
    }

    // show goes through Complain, which does not mark the run; showDetails goes through Report,
    // which does, so a detailed failure ends in exit status 1.
    const ErrorReporter reporter{
        .show = [&console](const std::string& message) { console.Complain(message); },
        .showDetails = [&console](const ReportDetails& details) { console.Report(details); },
    };

    VectorRows rows;
    // A folder that cannot be read is reported through Fail, which marks the run for exit status
    // 1.
    const ScanHooks scan{
        .yield = [] {},
        .reporter = reporter,
        .folderError =
            [&console](const std::string& folder, const std::string& description) {
                console.Fail(console.Shown(folder) + ": " + description);
            },
    };
    // --ext=.vcf was stripped to vcf by the parser, giving the pattern *.vcf for folders.
    AddNamedPaths(options.paths, "*." + options.extension, scan,
                  [&rows](std::string path) { rows.Add(std::move(path)); });
    if (rows.Count() == 0) {
        console.Complain("no files to convert (no file ends in ." + Printable(options.extension) +
                         " in the folders given)");
        return kExitRefused;
    }
    // Per-file targets are checked together before anything is written, so one clash refuses the
    // whole run.
    if (options.mode == ConversionMode::PerFile &&
        !TargetsPass(CheckTargets(rows, place, extension), console)) {
        return kExitRefused;
    }
    // A document sent to standard output is checked here against the sources; the combined-target
    // check below skips '-'.
    if (options.output == "-") {
        if (const std::optional<std::string> source = SourceAsStandardOutput(rows)) {
            console.Complain(console.Shown(*source) + ": input file is output file");
            return kExitRefused;
        }
    }
    // The combined target is the --output file or, without it, the path CombinedTargetPath builds
    // from the rows and the place.
    if (options.mode == ConversionMode::Combined && options.output != "-" &&
        !TargetsPass(CheckCombinedTarget(
                         rows, options.output.value_or(CombinedTargetPath(rows, place, extension))),
                     console)) {
        return kExitRefused;
    }

    ConversionHooks conversion;
    conversion.outputPlace = [&place] { return place; };
    // Console keeps the percentage until the next SetText draws it with that file's text.
    conversion.progressValue = [&console](int percent) { console.SetPercent(percent); };
    conversion.progressText = [&console](const std::string& text) { console.SetText(text); };
    conversion.yield = [] {};
    conversion.reporter = reporter;
    conversion.format = options.format;
    conversion.transform = transform;
    conversion.jobs = options.jobs;
    // Whatever the user names is read: a FIFO, a device, standard input, as streams.
    conversion.sources = SourceKinds::Streams;

    // With --output the combined document is written directly, without ConversionRun or its folder
    // checks; the status depends only on whether a failure was reported.
    if (options.output) {
        if (*options.output == "-") {
            ConvertVCFToStream(STDOUT_FILENO, "standard output", rows, conversion);
        } else {
            // The path the user typed leads where it leads: a link is followed, a device or
            // a FIFO is written through.
            conversion.targetName = TargetName::Typed;
            ConvertVCFToSingleXML(document, rows, conversion);
        }
        console.ClearProgress();
        return console.Reported() ? kExitReported : 0;
    }

    RunHooks hooks;
    hooks.conversion = conversion;
    hooks.mode = [&options] { return options.mode; };
    hooks.format = [&options] { return options.format; };
    hooks.transform = [&transform] { return transform; };

    ConversionRun run;
    const RunOutcome outcome = run.Start(rows, hooks);
    console.ClearProgress();
    // The run's own refusals become complaints about the chosen folder with kExitRefused; the
    // other outcomes fall through to the status from reported failures.
    switch (outcome) {
        case RunOutcome::EmptyList:
            console.Complain("You forgot to add vcf files.");
            return kExitRefused;
        case RunOutcome::MissingFolder:
            console.Complain(console.Shown(place.chosenFolder) +
                             ": Folder does not exist. Please select another folder.");
            return kExitRefused;
        case RunOutcome::UnwritableFolder:
            console.Complain(console.Shown(place.chosenFolder) +
                             ": Folder is not writable. Please select another folder.");
            return kExitRefused;
        case RunOutcome::AlreadyRunning:
        case RunOutcome::TargetsRefused:
        case RunOutcome::Finished:
            break;
    }
    return console.Reported() ? kExitReported : 0;
}

}  // namespace
}  // namespace tolvanex::cli

int main(int argc, char** argv) {
    using namespace tolvanex::cli;
    tolvanex::OpenClosedStandardDescriptors();
    tolvanex::HandleSignals();

    Options options;
    // Help and version texts go to standard output and take their status from the write; Error
    // means the parser has already printed its refusal.
    switch (ParseArguments(argc, argv, options)) {
        case Parsed::Help:
            std::cout << HelpText();
            return Printed();
        case Parsed::ListFormats:
            return ListFormats();
        case Parsed::Version:
            std::cout << kProgram << ' ' << TOLVANEX_VERSION << '\n' << kCopyright;
            return Printed();
        case Parsed::Error:
            return kExitRefused;
        case Parsed::Run:
            break;
    }
    // The --files0-from list is read only after parsing, and ParseArguments has already refused
    // PATHs given beside it.
    if (options.files0From && !ReadPathList(options)) {
        return kExitRefused;
    }
    return Run(options);
}
