/*
 * Turns the command line into Options: ParseArguments walks getopt_long over a copy of argv and
 * sets a field as each option appears, so a later option overrides an earlier one, then checks the
 * combinations with Consistent and requires PATHs unless --files0-from was given. ReadPathList,
 * called afterwards only with --files0-from, appends the NUL-separated names it reads to
 * options.paths. Refusals go to standard error as the program's name, the problem and a usage
 * hint, and the caller gets Parsed::Error or false. ProcessorCount gives the default number of
 * jobs.
 */
#include "options.h"

#include "console.h"
#include "system_calls.h"

#include <fcntl.h>
#include <getopt.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvanex::cli {
namespace {

// Returned by HelpText for --help; exit statuses 1 and 2 match kExitReported and kExitRefused in
// main.cpp.
constexpr char kHelp[] =
    "Usage: tolvanex-convert [OPTION]... PATH...\n"
    "  or:  tolvanex-convert [OPTION]... --files0-from=F\n"
    "Convert vCard files to XML.\n"
    "\n"
    "Each PATH that is a folder contributes every file of its tree whose name ends\n"
    "in .EXT; any other PATH is converted as given, a FIFO or a device read as a\n"
    "stream; '-' reads one vCard source from standard input.\n"
    "\n"
    "  -c, --combined       write one output.xml with one record per file (default)\n"
    "  -e, --each           write one XML file per vCard file, named after it\n"
    "                         (standard input gives stdin.xml)\n"
    "  -d, --out=FOLDER     write into FOLDER (default: the current folder)\n"
    "  -b, --beside         write beside the vCard files (output.xml beside the\n"
    "                         first)\n"
    "  -o, --output=FILE    write the combined document to FILE ('-' for standard\n"
    "                         output)\n"
    "  -x, --ext=EXT        the extension a folder's files must have (default: vcf;\n"
    "                         '*' takes every file; a leading '.' may be given)\n"
    "      --files0-from=F  convert the PATHs named in file F, each ended by a NUL\n"
    "                         character, as 'find -print0' writes them; '-' reads\n"
    "                         the names from standard input\n"
    "      --standard       read by the vCard standards: a record per card, UTF-8 XML\n"
    "      --xcard          write xCard (RFC 6351); the same as --format=xcard\n"
    "  -f, --format=NAME    write in the format NAME: records (the default), xcard,\n"
    "                         or a shipped stylesheet's short name\n"
    "  -s, --stylesheet=FILE  write what the XSLT 1.0 stylesheet FILE makes of the\n"
    "                         xCard; its xsl:output gives the files' extension\n"
    "      --list-formats   list the formats (short name, title, extension) and exit\n"
    "  -j, --jobs=N         read and convert on N threads (default: the number of\n"
    "                         processors); the output is the same for every N\n"
    "  -q, --quiet          show no progress line\n"
    "  -v, --verbose        say under each failure where in the program it happened\n"
    "  -h, --help           show this text and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    all went well\n"
    "  1    a failure was reported (the other files are still converted)\n"
    "  2    nothing was converted: a usage error, a PATH that cannot be read, no\n"
    "       files, or an output place that cannot be used\n"
    "  129, 130, 141, 142, 143\n"
    "       stopped by SIGHUP, SIGINT, SIGPIPE, SIGALRM or SIGTERM\n"
    "\n"
    "Examples:\n"
    "  tolvanex-convert -o all.xml ~/Contacts\n"
    "  find ~ -name '*.vcf' -print0 | tolvanex-convert --files0-from=- -o all.xml\n"
    "  tolvanex-convert -o - - < a.vcf | gzip > a.xml.gz\n"
    "\n"
    "Full documentation: man tolvanex-convert\n";

// Printed after each refusal's message, and alone when no argument is given.
constexpr char kHint[] =
    "Usage: tolvanex-convert [OPTION]... PATH...\n"
    "Try 'tolvanex-convert --help' for more information.\n";

// Long-only options start at 1000, above any character getopt_long returns for a short letter, so
// the switch tells them apart.
enum LongOnly { kStandard = 1000, kXCard, kFiles0From, kList };

// Each entry has a null flag, so getopt_long returns val; each short letter must also appear in
// the option string passed to getopt_long, and the all-null entry ends the table, which
// OptionProblem also walks.
constexpr option kLongOptions[] = {
    {"combined", no_argument, nullptr, 'c'},
    {"each", no_argument, nullptr, 'e'},
    {"out", required_argument, nullptr, 'd'},
    {"beside", no_argument, nullptr, 'b'},
    {"output", required_argument, nullptr, 'o'},
    {"ext", required_argument, nullptr, 'x'},
    {"standard", no_argument, nullptr, kStandard},
    {"xcard", no_argument, nullptr, kXCard},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"files0-from", required_argument, nullptr, kFiles0From},
    {"format", required_argument, nullptr, 'f'},
    {"stylesheet", required_argument, nullptr, 's'},
    {"list-formats", no_argument, nullptr, kList},
    {nullptr, 0, nullptr, 0},
};

// Says what is wrong with an option as GNU tools do. getopt_long gave '?' for an unknown
// option or a long option given a value it does not take, ':' for a missing value; last is
// the argument it read last (for a short option inside a bundle, possibly an earlier one).
std::string OptionProblem(int problem, const std::string& last) {
    // isLong when the argument starts with '--'; name is the text before any '=', so '--jobs=x'
    // gives '--jobs'. With ':' a long option is named, as in option '--out' requires an argument,
    // and a short one by optopt's letter.
    const bool isLong = last.rfind("--", 0) == 0;
    const std::string name = Printable(last.substr(0, last.find('=')));
    const std::string letter = Printable(std::string(1, static_cast<char>(optopt)));
    if (problem == ':') {
        return isLong ? "option '" + name + "' requires an argument"
                      : "option requires an argument -- '" + letter + "'";
    }
    // optopt 0 is taken as an unrecognized or ambiguous long option. The typed prefix after '--'
    // is matched against each long name: '--e' fits each and ext and is ambiguous, while '--zz'
    // fits none and is unrecognized.
    if (optopt == 0) {
        // A prefix of several long options.
        std::string possibilities;
        int matches = 0;
        for (const option& known : kLongOptions) {
            if (known.name != nullptr && isLong &&
                std::string_view(known.name).starts_with(std::string_view(name).substr(2))) {
                possibilities += std::string(" '--") + known.name + "'";
                ++matches;
            }
        }
        if (matches > 1) {
            return "option '" + name + "' is ambiguous; possibilities:" + possibilities;
        }
        return "unrecognized option '" + name + "'";
    }
    // A long option given '=VALUE' that takes no value is found by its val equal to optopt and its
    // name starting with the typed one: '--quiet=yes' gives the message that it doesn't allow an
    // argument.
    if (isLong && last.find('=') != std::string::npos) {
        for (const option& known : kLongOptions) {
            if (known.name != nullptr && known.val == optopt && known.has_arg == no_argument &&
                std::string_view(known.name).starts_with(std::string_view(name).substr(2))) {
                return "option '" + name + "' doesn't allow an argument";
            }
        }
    }
    // What remains is an unknown short letter: '-z' gives invalid option -- 'z'.
    return "invalid option -- '" + letter + "'";
}

// Always false, so a check can return Refuse(...) as its own result.
bool Refuse(const std::string& problem) {
    std::cerr << kProgram << ": " << problem << '\n' << kHint;
    return false;
}

// A --jobs value: a whole number from 1 to kMaxJobs.
bool ParseJobs(const std::string& text, unsigned& jobs) {
    // from_chars accepts no sign or leading space for an unsigned value; stop != end refuses
    // trailing text as in '4x', an out-of-range value sets error, and '0' parses but is below 1.
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > kMaxJobs) {
        return Refuse("invalid number of jobs '" + Printable(text) + "' (1 to " +
                      std::to_string(kMaxJobs) + ")");
    }
    jobs = value;
    return true;
}

// A --format value: the records, xCard, or a shipped stylesheet's short name, which is
// looked up when the run starts. The last format option given wins.
bool SetFormat(Options& options, const std::string& name) {
    // 'xcard' selects XCard; 'records' and any other name select Classic, and only another name is
    // kept in shippedFormat, unchecked until ChosenStylesheet looks it up. Clearing stylesheet
    // lets a later --format override an earlier --stylesheet.
    if (name.empty()) {
        return Refuse("--format needs a name (see --list-formats)");
    }
    options.format = name == "xcard" ? OutputFormat::XCard : OutputFormat::Classic;
    options.shippedFormat = name == "records" || name == "xcard" ? std::string() : name;
    options.stylesheet.clear();
    return true;
}

// The combinations that cannot be carried out.
bool Consistent(const Options& options) {
    // --ext=. is empty once its dot is stripped and is refused here. --output names the one
    // combined document, so it excludes --each and any other place to write.
    if (options.extension.empty()) {
        return Refuse("--ext needs a non-empty extension");
    }
    if (options.outFolder && options.outFolder->empty()) {
        return Refuse("--out needs a folder");
    }
    if (options.output) {
        if (options.output->empty()) {
            return Refuse("--output needs a file");
        }
        if (options.mode == ConversionMode::PerFile) {
            return Refuse("--output names the combined document; it cannot go with --each");
        }
        if (options.outFolder || options.beside) {
            return Refuse("--output cannot go with --out or --beside");
        }
    }
    return true;
}

}  // namespace

Parsed ParseArguments(int argc, char** argv, Options& options) {
    // With no argument at all only the hint is printed, with no problem line.
    if (argc < 2) {
        std::cerr << kHint;
        return Parsed::Error;
    }
    // getopt_long reorders the arguments it is given; its own messages would print them raw.
    std::vector<char*> arguments(argv, argv + argc);
    // getopt_long permutes this copy so that operands end up from optind onward, where
    // options.paths takes them; the null pointer ends the array as argv's does.
    arguments.push_back(nullptr);
    // optind 1 restarts the scan at the first argument; opterr 0 and the leading ':' of the option
    // string make getopt_long print nothing and return ':' for a missing value, which
    // OptionProblem words itself.
    optind = 1;
    opterr = 0;
    for (;;) {
        const int option =
            getopt_long(argc, arguments.data(), ":ced:bo:x:j:f:s:qvhV", kLongOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case 'c':
                options.mode = ConversionMode::Combined;
                break;
            case 'e':
                options.mode = ConversionMode::PerFile;
                break;
            case 'd':
                options.outFolder = optarg;
                options.beside = false;
                break;
            case 'b':
                options.beside = true;
                options.outFolder.reset();
                break;
            case 'o':
                options.output = optarg;
                break;
            case 'x':
                // "--ext=.vcf" means what "--ext=vcf" does.
                options.extension = optarg;
                if (options.extension.starts_with('.')) {
                    options.extension.erase(0, 1);
                }
                break;
            case kFiles0From:
                options.files0From = optarg;
                break;
            case 'j':
                if (!ParseJobs(optarg, options.jobs)) {
                    return Parsed::Error;
                }
                break;
            case kStandard:
                options.format = OutputFormat::Standard;
                options.shippedFormat.clear();
                options.stylesheet.clear();
                break;
            case kXCard:
                SetFormat(options, "xcard");
                break;
            case 'f':
                if (!SetFormat(options, optarg)) {
                    return Parsed::Error;
                }
                break;
            case 's':
                // An empty --stylesheet is refused; a given one clears shippedFormat, so the last
                // of --format and --stylesheet wins, while the output format stays as last set.
                if (*optarg == '\0') {
                    Refuse("--stylesheet needs a file");
                    return Parsed::Error;
                }
                options.shippedFormat.clear();
                options.stylesheet = optarg;
                break;
            case kList:
                return Parsed::ListFormats;
            case 'q':
                options.quiet = true;
                break;
            case 'v':
                options.verbose = true;
                break;
            case 'h':
                return Parsed::Help;
            case 'V':
                return Parsed::Version;
            default:
                // getopt_long returned '?' or ':'; the argument at optind - 1 is the one it read
                // last.
                Refuse(OptionProblem(option, arguments[optind - 1]));
                return Parsed::Error;
        }
    }
    options.paths.assign(arguments.begin() + optind, arguments.begin() + argc);
    // ParseJobs never stores 0, so 0 here means no --jobs set the field.
    if (options.jobs == 0) {
        options.jobs = ProcessorCount();
    }
    if (!Consistent(options)) {
        return Parsed::Error;
    }
    // A PATH beside --files0-from is refused, naming the first one; without that option at least
    // one PATH is needed.
    if (options.files0From) {
        if (!options.paths.empty()) {
            Refuse("extra operand '" + Printable(options.paths.front()) +
                   "'\nPATHs cannot be given with --files0-from");
            return Parsed::Error;
        }
    } else if (options.paths.empty()) {
        Refuse("no PATH given");
        return Parsed::Error;
    }
    return Parsed::Run;
}

bool ReadPathList(Options& options) {
    const std::string& list = *options.files0From;
    const bool fromStdin = list == "-";
    const std::string shown = fromStdin ? "-" : Printable(list);
    std::string names;
    // The list is read to its end, 64 KiB at a time, before any name is taken; a read interrupted
    // by a signal is retried, and an open or read error is printed with strerror and refuses the
    // list.
    const int file =
        fromStdin ? STDIN_FILENO : sys::Current().open(list.c_str(), O_RDONLY | O_CLOEXEC, 0);
    int error = file < 0 ? errno : 0;
    char buffer[65536];
    for (ssize_t got = 0; error == 0;) {
        got = sys::Current().read(file, buffer, sizeof buffer);
        if (got < 0 && errno != EINTR) {
            error = errno;
        } else if (got == 0) {
            break;
        } else if (got > 0) {
            names.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Standard input is left open; only a list file opened here is closed.
    if (file >= 0 && !fromStdin) {
        sys::Current().close(file);
    }
    if (error != 0) {
        std::cerr << kProgram << ": " << shown << ": " << std::strerror(error) << '\n';
        return false;
    }
    // Names are numbered from 1 for messages. The last name need not end in NUL: a, NUL, b gives a
    // and b, and a trailing NUL adds no empty name since the loop stops at the end; two NULs in a
    // row make an empty name, refused with its number.
    std::size_t number = 0;
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find('\0', start);
        if (end == std::string::npos) {
            end = names.size();
        }
        ++number;
        std::string name = names.substr(start, end - start);
        if (name.empty()) {
            std::cerr << kProgram << ": " << shown << ':' << number
                      << ": invalid zero-length file name\n";
            return false;
        }
        // Standard input is already being read for the names, so it cannot also be a source.
        if (fromStdin && name == "-") {
            std::cerr << kProgram << ": " << shown << ':' << number
                      << ": when the names come from standard input, '-' cannot be one\n";
            return false;
        }
        options.paths.push_back(std::move(name));
        start = end + 1;
    }
    // Only an empty list reaches this, since a list of nothing but NULs is refused above as an
    // empty name.
    if (options.paths.empty()) {
        std::cerr << kProgram << ": " << shown << ": no PATH in the list\n";
        return false;
    }
    return true;
}

// The CPUs the process may run on, fewer than the machine has when affinity is restricted, as
// taskset limiting it to two gives 2; failing that, hardware_concurrency, which may report 0,
// raised to at least 1.
unsigned ProcessorCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::max(std::thread::hardware_concurrency(), 1U);
}

const char* HelpText() {
    return kHelp;
}

const char* UsageHint() {
    return kHint;
}

}  // namespace tolvanex::cli
