#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fifo_ends.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::FifoReader;
using testing::FifoWriter;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

struct Setting {
    // Standard input's bytes; unset leaves it an empty pipe that is never closed.
    std::optional<std::string> input = std::string();
    // NAME=VALUE entries added to the environment.
    std::vector<std::string> environment;
    // Sent once ready(the command's process) is true, then the command is awaited.
    int signal = 0;
    std::function<bool(pid_t)> ready;
    // Run as this user (and group) instead of root, when set.
    uid_t user = 0;
    // Where standard output goes instead of a file that the result holds.
    std::string output;
    // Signals ignored when the command starts, as nohup or a script's background job leave
    // them.
    std::vector<int> ignored;
    // Standard descriptors closed when the command starts.
    std::vector<int> closed;
    // The limit of open files, when set.
    std::optional<rlim_t> openFiles;
    // With standard input left open: its bytes, written once the signal is sent, after which
    // it is closed.
    std::string inputAfterSignal;
    // The program to run.
    std::string program = TOLVANEX_CONVERT;
    // The command works in a folder of the folder given, removed once the command is in it.
    bool inRemovedFolder = false;
};

Setting WithInput(std::string input, std::vector<std::string> environment = {}) {
    Setting setting;
    setting.input = std::move(input);
    setting.environment = std::move(environment);
    return setting;
}

void SetEnvironment(const std::vector<std::string>& environment) {
    for (const std::string& entry : environment) {
        const std::size_t equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

std::vector<char*> Argv(std::vector<std::string>& arguments,
                        const std::string& program = TOLVANEX_CONVERT) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// The child's exit status; -1 when it did not exit by itself, or had not ended after a
// minute, when it is killed so that a test fails rather than stalls.
int Await(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs tolvanex-convert in the folder with standard output and standard error going to files
// (no terminal).
Result Convert(const std::string& folder, std::vector<std::string> arguments,
               const Setting& setting = {}) {
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    std::vector<char*> argv = Argv(arguments, setting.program);
    int input[2];
    EXPECT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = setting.output.empty()
                            ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                            : ::open(setting.output.c_str(), O_WRONLY | O_APPEND);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(input[0], 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::close(input[0]);
        if (setting.user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(setting.user) != 0 ||
                                  ::setuid(setting.user) != 0)) {
            ::_exit(127);
        }
        ::close(input[1]);
        SetEnvironment(setting.environment);
        for (const int signal : setting.ignored) {
            std::signal(signal, SIG_IGN);
        }
        for (const int fd : setting.closed) {
            ::close(fd);
        }
        if (setting.inRemovedFolder &&
            (::mkdir("gone", 0700) != 0 || ::chdir("gone") != 0 || ::rmdir("../gone") != 0)) {
            ::_exit(127);
        }
        if (setting.openFiles) {
            const rlimit limit{*setting.openFiles, *setting.openFiles};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                ::_exit(127);
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    if (setting.input) {
        EXPECT_EQ(::write(input[1], setting.input->data(), setting.input->size()),
                  static_cast<ssize_t>(setting.input->size()));
        ::close(input[1]);
    }
    Result result;
    if (setting.signal != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!setting.ready(child) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, setting.signal);
    }
    if (!setting.input && setting.signal != 0) {
        const std::string& late = setting.inputAfterSignal;
        EXPECT_EQ(::write(input[1], late.data(), late.size()), static_cast<ssize_t>(late.size()));
        ::close(input[1]);
    }
    result.status = Await(child);
    if (!setting.input && setting.signal == 0) {
        ::close(input[1]);
    }
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

// Runs tolvanex-convert in the folder with a terminal of the given width as standard error,
// and as standard output too when asked; returns what the terminal showed.
std::string ConvertOnTerminal(const std::string& folder, std::vector<std::string> arguments,
                              const std::string& term, unsigned short columns = 80,
                              bool outputToo = false) {
    std::vector<char*> argv = Argv(arguments);
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || (!outputToo && ::dup2(null, 1) < 0) ||
            ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::setenv("TERM", term.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    EXPECT_EQ(Await(child), 0);
    return shown;
}

std::string Record(const std::string& elements) {
    return "<contact>\r\n" + elements + "</contact>\r\n";
}

std::string Document(const std::string& records) {
    return "<xml>\r\n" + records + "</xml>\r\n";
}

constexpr char kHint[] =
    "Usage: tolvanex-convert [OPTION]... PATH...\n"
    "Try 'tolvanex-convert --help' for more information.\n";

class ConvertCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(folder_ / "cards/b.vcf", "FN:B\n");
        WriteBytes(folder_ / "cards/a.VCF", "FN:A\n");
        WriteBytes(folder_ / "cards/~lock.vcf", "FN:Lock\n");
        WriteBytes(folder_ / "cards/notes.txt", "FN:Text\n");
        WriteBytes(folder_ / "cards/deeper/c.vcf", "FN:C\n");
        std::filesystem::create_directory(folder_ / "out");
    }

    // The folder's files and folders below it, in order, without the captured output.
    std::vector<std::string> Contents(const std::string& below) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_ / below)) {
            // Lexically: a link there may lead nowhere a path can name.
            names.push_back(entry.path().lexically_relative(folder_.Path()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder_;
};

TEST_F(ConvertCommand, CombinesAFolderTreeInScanOrderIntoOutputXml) {
    const Result result = Convert(folder_.Path(), {"--out", "out", "cards", "cards/b.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"),
              Document(Record("\t<FN>A</FN>\r\n") + Record("\t<FN>B</FN>\r\n") +
                       Record("\t<FN>C</FN>\r\n") + Record("\t<FN>B</FN>\r\n")));
}

TEST_F(ConvertCommand, EachFileBesideItsSourceOrInTheCurrentFolder) {
    Result result = Convert(folder_.Path(), {"--each", "--beside", "--ext", "txt", "cards"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(folder_ / "cards/notes.xml"), Document(Record("\t<FN>Text</FN>\r\n")));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cards/b.xml"));

    result = Convert(folder_ / "out", {"--each", "../cards/deeper/c.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(folder_ / "out/c.xml"), Document(Record("\t<FN>C</FN>\r\n")));
}

struct SpellingCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const SpellingCase& c, std::ostream* out) {
    *out << c.name;
}

class OptionSpellings : public ConvertCommand,
                        public ::testing::WithParamInterface<SpellingCase> {};

// Every spelling converts cards/deeper and cards/notes.txt one file each into out/.
TEST_P(OptionSpellings, AllMeanTheSameRun) {
    WriteBytes(folder_ / "names", std::string("cards/deeper\0cards/notes.txt", 28));
    const Result result = Convert(folder_.Path(), GetParam().arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(folder_ / "out/c.xml"), Document(Record("\t<FN>C</FN>\r\n")));
    EXPECT_EQ(ReadBytes(folder_ / "out/notes.xml"), Document(Record("\t<FN>Text</FN>\r\n")));
    EXPECT_EQ(Contents("out"), (std::vector<std::string>{"out/c.xml", "out/notes.xml"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionSpellings,
    ::testing::Values(
        SpellingCase{"Separate", {"--each", "--out", "out", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"Equals", {"--each", "--out=out", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"Short", {"-e", "-d", "out", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"ShortJoined", {"-qedout", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"OptionsLast", {"cards/deeper", "cards/notes.txt", "--each", "--out=out"}},
        SpellingCase{"LastPlaceCounts",
                     {"-e", "--beside", "-d", "out", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"ExtensionEquals",
                     {"--ext=vcf", "--each", "--out=out", "--", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"ExtensionWithItsDot",
                     {"--ext=.vcf", "--each", "--out=out", "cards/deeper", "cards/notes.txt"}},
        SpellingCase{"ListOfNames",
                     {"--files0-from=names", "--each", "--out=out", "--ext", ".vcf"}}),
    [](const ::testing::TestParamInfo<SpellingCase>& info) { return info.param.name; });

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class Refusals : public ConvertCommand, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal names its reason on standard error, exits with 2 and writes nothing.
TEST_P(Refusals, ExitWithStatusTwoAndWriteNothing) {
    WriteBytes(folder_ / "cards/deeper/b.vcf", "FN:B2\n");
    WriteBytes(folder_ / "cards/Ann.vcf", "FN:Ann\n");
    WriteBytes(folder_ / "cards/Ann.xml", "kept");
    WriteBytes(folder_ / "cards/output.xml", "kept");
    const std::vector<std::string> before = Contents("cards");
    const Result result = Convert(folder_.Path(), GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    std::string err = GetParam().err;
    for (std::size_t at; (at = err.find("TMP")) != std::string::npos;) {
        err.replace(at, 3, folder_.Path());
    }
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Contents("out"), std::vector<std::string>{});
    EXPECT_EQ(Contents("cards"), before);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "output.xml"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"NoArguments", {}, kHint},
        RefusalCase{"NoPath", {"--each"}, std::string("tolvanex-convert: no PATH given\n") + kHint},
        RefusalCase{"UnknownOption",
                    {"--bogus", "cards"},
                    std::string("tolvanex-convert: unrecognized option '--bogus'\n") + kHint},
        RefusalCase{"AmbiguousPrefix",
                    {"--ver", "cards"},
                    std::string("tolvanex-convert: option '--ver' is ambiguous; possibilities: "
                                "'--verbose' '--version'\n") +
                        kHint},
        RefusalCase{"UnknownShortOption",
                    {"-qz", "cards"},
                    std::string("tolvanex-convert: invalid option -- 'z'\n") + kHint},
        RefusalCase{
            "ValueForAnOptionWithout",
            {"--eac=yes", "cards"},
            std::string("tolvanex-convert: option '--eac' doesn't allow an argument\n") + kHint},
        RefusalCase{"OptionWithControlCharacters",
                    {"--\x1b]0;x\x07", "cards"},
                    std::string("tolvanex-convert: unrecognized option '--?]0;x?'\n") + kHint},
        RefusalCase{"MissingValue",
                    {"cards", "--out"},
                    std::string("tolvanex-convert: option '--out' requires an argument\n") + kHint},
        RefusalCase{"EmptyOut",
                    {"--out=", "cards"},
                    std::string("tolvanex-convert: --out needs a folder\n") + kHint},
        RefusalCase{"OutputWithEach",
                    {"--each", "-o", "x.xml", "cards"},
                    std::string("tolvanex-convert: --output names the combined document; it "
                                "cannot go with --each\n") +
                        kHint},
        RefusalCase{
            "NoJobs",
            {"--jobs=0", "cards"},
            std::string("tolvanex-convert: invalid number of jobs '0' (1 to 1024)\n") + kHint},
        RefusalCase{
            "JobsNotANumber",
            {"-j", "2x", "cards"},
            std::string("tolvanex-convert: invalid number of jobs '2x' (1 to 1024)\n") + kHint},
        RefusalCase{"EmptyPath", {"cards", ""}, "tolvanex-convert: an empty PATH names no file\n"},
        RefusalCase{"MissingPath",
                    {"cards", "gone.vcf"},
                    "tolvanex-convert: gone.vcf: No such file or directory\n"},
        RefusalCase{"UnreachablePath",
                    {"cards/b.vcf/x.vcf"},
                    "tolvanex-convert: cards/b.vcf/x.vcf: Not a directory\n"},
        RefusalCase{"ControlCharactersShownAsQuestionMarks",
                    {"gone\x1b[2J\x07\xc2\x9b.vcf"},
                    "tolvanex-convert: gone?[2J??.vcf: No such file or directory\n"},
        RefusalCase{"NoFiles",
                    {"--ext", "doc", "cards"},
                    "tolvanex-convert: no files to convert (no file ends in .doc in the folders "
                    "given)\n"},
        RefusalCase{"MissingOutFolder",
                    {"--out", "nowhere", "cards"},
                    "tolvanex-convert: nowhere: No such file or directory\n"},
        RefusalCase{"OutputInAMissingFolder",
                    {"-o", "nowhere/x.xml", "cards"},
                    "tolvanex-convert: nowhere: No such file or directory\n"},
        RefusalCase{"TwoRowsOneTarget",
                    {"--each", "--out=out", "cards/b.vcf", "cards/deeper"},
                    "tolvanex-convert: out/b.xml: written from both cards/b.vcf and "
                    "cards/deeper/b.vcf; nothing converted\n"},
        RefusalCase{"FileGivenTwice",
                    {"--each", "--out=out", "cards/b.vcf", "cards/b.vcf"},
                    "tolvanex-convert: out/b.xml: written twice from cards/b.vcf; nothing "
                    "converted\n"},
        RefusalCase{"ASecondRunOverItsOwnOutput",
                    {"--each", "--beside", "--ext=*", "cards"},
                    "tolvanex-convert: cards/Ann.xml: converting cards/Ann.vcf would write "
                    "over this source of the run; nothing converted\n"},
        RefusalCase{"OverASource",
                    {"--each", "--beside", "cards/Ann.xml"},
                    "tolvanex-convert: cards/Ann.xml: converting cards/Ann.xml would write "
                    "over this source of the run; nothing converted\n"},
        RefusalCase{"CombinedOverASource",
                    {"-o", "cards/Ann.vcf", "cards/b.vcf", "cards/Ann.vcf"},
                    "tolvanex-convert: cards/Ann.vcf: the combined document would write over "
                    "this source of the run; nothing converted\n"},
        RefusalCase{"ASecondCombinedRunOverItsOwnOutput",
                    {"--beside", "--ext=*", "cards"},
                    "tolvanex-convert: cards/output.xml: the combined document would write "
                    "over this source of the run; nothing converted\n"},
        RefusalCase{"PathsWithAListOfNames",
                    {"--files0-from=-", "cards"},
                    std::string("tolvanex-convert: extra operand 'cards'\nPATHs cannot be given "
                                "with --files0-from\n") +
                        kHint},
        RefusalCase{"MissingListOfNames",
                    {"--files0-from=gone"},
                    "tolvanex-convert: gone: No such file or directory\n"},
        RefusalCase{
            "EmptyListOfNames", {"--files0-from=-"}, "tolvanex-convert: -: no PATH in the list\n"},
        RefusalCase{"DotAloneForAnExtension",
                    {"--ext=.", "cards"},
                    std::string("tolvanex-convert: --ext needs a non-empty extension\n") + kHint},
        RefusalCase{"StandardInputTwice",
                    {"-", "cards", "-"},
                    "tolvanex-convert: standard input ('-') can be read only once\n"},
        RefusalCase{"StandardInputBeside",
                    {"--beside", "-"},
                    "tolvanex-convert: --beside has no folder for standard input; use --out\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A folder of many sources is listed once for its links rather than asked about file by
// file; a source there that is a link to the combined target is still caught, and so is a
// per-file target that is a link to a source.
TEST_F(ConvertCommand, CatchesLinksAmongManySourcesAndTargets) {
    for (int i = 0; i < 40; ++i) {
        WriteBytes(folder_ / ("many/" + std::to_string(i) + ".vcf"), "FN:M\n");
    }
    WriteBytes(folder_ / "out/output.xml", "kept");
    struct Case {
        const char* link;
        const char* leadsTo;
        std::vector<std::string> arguments;
        std::string err;
        const char* kept;
        const char* keptBytes;
    };
    const Case cases[] = {
        {"many/link.vcf",
         "../out/output.xml",
         {"--out", "out", "many"},
         "tolvanex-convert: out/output.xml: the combined document would write "
         "over this source of the run; nothing converted\n",
         "out/output.xml",
         "kept"},
        {"out/7.xml",
         "../many/7.vcf",
         {"--each", "--out", "out", "many"},
         "tolvanex-convert: out/7.xml: converting many/7.vcf"
         " would write over this source of the run; nothing converted\n",
         "many/7.vcf",
         "FN:M\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink(c.leadsTo, folder_ / c.link);
        const Result result = Convert(folder_.Path(), c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadBytes(folder_ / c.kept), c.keptBytes);
        std::filesystem::remove(folder_ / c.link);
    }
}

// A folder that the user may not write is named with the system's reason, and refused with
// status 2 whether the run writes into it per file, combined, or as the folder of --output.
TEST_F(ConvertCommand, NamesTheFolderItMayNotWrite) {
    std::filesystem::create_directory(folder_ / "ro");
    ::chmod((folder_ / "ro").c_str(), 0555);
    Setting setting;
    setting.user = 65534;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--each", "--out", "ro", "cards"},
          std::vector<std::string>{"--out", "ro", "cards"},
          std::vector<std::string>{"-o", "ro/all.xml", "cards"}}) {
        SCOPED_TRACE(arguments.front());
        const Result result = Convert(folder_.Path(), arguments, setting);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "tolvanex-convert: ro: Permission denied\n");
        EXPECT_EQ(Contents("ro"), std::vector<std::string>{});
    }
}

// A removed current folder, where the output would go, is named as such.
TEST_F(ConvertCommand, NamesARemovedCurrentFolder) {
    Setting setting;
    setting.inRemovedFolder = true;
    const Result result = Convert(folder_.Path(), {folder_ / "cards/b.vcf"}, setting);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tolvanex-convert: the current folder: No such file or directory\n");
}

// A typed --output whose link leads into a missing folder, or round in a loop, is refused
// before anything is read, as the path it leads to would be when typed.
TEST_F(ConvertCommand, RefusesAnOutputLinkThatLeadsNowhere) {
    std::filesystem::create_symlink("nowhere/all.xml", folder_ / "out/dangling.xml");
    std::filesystem::create_symlink("loop.xml", folder_ / "out/loop.xml");
    const std::pair<const char*, std::string> cases[] = {
        {"out/dangling.xml", "tolvanex-convert: out/nowhere: No such file or directory\n"},
        {"out/loop.xml", "tolvanex-convert: out/loop.xml: Too many levels of symbolic links\n"},
    };
    for (const auto& [output, err] : cases) {
        SCOPED_TRACE(output);
        const Result result = Convert(folder_.Path(), {"-o", output, "cards"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(Contents("out"), (std::vector<std::string>{"out/dangling.xml", "out/loop.xml"}));
    }
}

TEST_F(ConvertCommand, ReportsEachFailureOnOneLineAndExitsWithStatusOne) {
    ASSERT_EQ(::mkfifo((folder_ / "out/pipe.vcf").c_str(), 0600), 0);
    WriteBytes(folder_ / "out/output.xml", "kept");
    ::chmod((folder_ / "out/output.xml").c_str(), 0444);
    // The target that cannot be written is refused before any source is read; --verbose
    // adds where the failure happened.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"pipe.vcf"}, "tolvanex-convert: " + folder_ / "out/output.xml" + ": Permission denied\n"},
        {{"--verbose", "pipe.vcf"},
         "tolvanex-convert: " + folder_ / "out/output.xml" +
             ": Permission denied\n  in Tolvanex2021/08/31.modVCF.ConvertVCFToSingleXML at line "
             "100\n"},
    };
    for (const auto& [arguments, err] : cases) {
        SCOPED_TRACE(arguments.front());
        const Result result = Convert(folder_ / "out", arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), "kept");
    }
}

TEST_F(ConvertCommand, ReadsStandardInputAsOneSource) {
    Result result = Convert(folder_.Path(), {"--each", "--out=out", "-", "cards/b.vcf"},
                            WithInput("FN:Piped\r\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(folder_ / "out/stdin.xml"), Document(Record("\t<FN>Piped</FN>\r\n")));
    EXPECT_EQ(ReadBytes(folder_ / "out/b.xml"), Document(Record("\t<FN>B</FN>\r\n")));

    result = Convert(folder_ / "out", {"-"}, WithInput("FN:Piped\r\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), Document(Record("\t<FN>Piped</FN>\r\n")));
    // An empty source still gives its classic record, and is named as holding no vCard.
    result = Convert(folder_.Path(), {"-o", "-", "-"}, WithInput(""));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Document(Record("")));
    EXPECT_EQ(result.err, "tolvanex-convert: -: no vCard found\n");
}

TEST_F(ConvertCommand, WritesTheCombinedDocumentToAFileOrStandardOutput) {
    const std::string expected =
        Document(Record("\t<FN>B</FN>\r\n") + Record("\t<FN>Piped</FN>\r\n"));
    std::filesystem::create_directory(folder_ / "tmp");
    Result result = Convert(folder_.Path(), {"-o", "-", "cards/b.vcf", "-"},
                            WithInput("FN:Piped\n", {"TMPDIR=" + folder_ / "tmp"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(Contents("tmp"), std::vector<std::string>{});
    EXPECT_EQ(Contents("out"), std::vector<std::string>{});

    result = Convert(folder_.Path(), {"--output=out/all.xml", "cards/b.vcf", "-"},
                     WithInput("FN:Piped\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(folder_ / "out/all.xml"), expected);
    EXPECT_EQ(Contents("out"), std::vector<std::string>{"out/all.xml"});
}

// A list of names read from standard input: each name ends with a NUL, the last may end
// without one, and a name may hold any other byte; an empty name or "-" is refused.
TEST_F(ConvertCommand, ReadsTheNamesOfALongListFromStandardInput) {
    WriteBytes(folder_ / "cards/new\nline.vcf", "FN:N\n");
    Result result = Convert(folder_.Path(), {"--files0-from=-", "-o", "out/all.xml"},
                            WithInput(std::string("cards/b.vcf\0cards/new\nline.vcf\0cards", 36)));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(folder_ / "out/all.xml"),
              Document(Record("\t<FN>B</FN>\r\n") + Record("\t<FN>N</FN>\r\n") +
                       Record("\t<FN>A</FN>\r\n") + Record("\t<FN>B</FN>\r\n") +
                       Record("\t<FN>N</FN>\r\n") + Record("\t<FN>C</FN>\r\n")));
    for (const auto& [names, err] : std::vector<std::pair<std::string, std::string>>{
             {std::string("cards/b.vcf\0\0", 13),
              "tolvanex-convert: -:2: invalid zero-length file name\n"},
             {std::string("cards/b.vcf\0-\0", 14),
              "tolvanex-convert: -:2: when the names come from standard input, '-' cannot be "
              "one\n"}}) {
        result =
            Convert(folder_.Path(), {"--files0-from=-", "-o", "out/none.xml"}, WithInput(names));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, err);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "out/none.xml"));
    }
}

// Makes a socket file at the path; nothing listens on it once it is made.
void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A device, a FIFO, standard output through a link, and a link to a file, each named with
// --output: the device and the FIFO are written through and stay what they are, standard
// output gets the document, and the file the link leads to is replaced whole.
TEST_F(ConvertCommand, WritesThroughADeviceOrFifoAndFollowsATypedLink) {
    const std::string document = Document(Record("\t<FN>B</FN>\r\n"));
    ASSERT_EQ(::mknod((folder_ / "out/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    Result result = Convert(folder_.Path(), {"-o", "out/null", "cards/b.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    struct stat status {};
    ASSERT_EQ(::lstat((folder_ / "out/null").c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    ASSERT_EQ(::mkfifo((folder_ / "out/fifo").c_str(), 0600), 0);
    FifoReader reader(folder_ / "out/fifo");
    result = Convert(folder_.Path(), {"-o", "out/fifo", "cards/b.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(reader.Bytes(), document);

    std::filesystem::create_symlink("/proc/self/fd/1", folder_ / "out/stdout");
    result = Convert(folder_.Path(), {"-o", "out/stdout", "cards/b.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, document);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "out/stdout"));

    WriteBytes(folder_ / "kept/all.xml", "old");
    std::filesystem::create_symlink("../kept/all.xml", folder_ / "out/all.xml");
    result = Convert(folder_.Path(), {"-o", "out/all.xml", "cards/b.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(folder_ / "kept/all.xml"), document);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "out/all.xml"));
    EXPECT_EQ(Contents("kept"), std::vector<std::string>{"kept/all.xml"});
    EXPECT_EQ(Contents("out"),
              (std::vector<std::string>{"out/all.xml", "out/fifo", "out/null", "out/stdout"}));

    // A socket cannot be opened: the failure is reported and nothing replaces it.
    MakeSocket(folder_ / "out/socket");
    result = Convert(folder_.Path(), {"-o", "out/socket", "cards/b.vcf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvanex-convert: out/socket: No such device or address\n");
    ASSERT_EQ(::lstat((folder_ / "out/socket").c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
}

// A FIFO, a device and /dev/stdin named as PATHs are read as streams; a PATH that cannot be
// read is refused before anything is written.
TEST_F(ConvertCommand, ReadsFifosAndDevicesAsStreamsAndRefusesWhatCannotBeRead) {
    ASSERT_EQ(::mkfifo((folder_ / "cards/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((folder_ / "cards/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    Result result;
    {
        FifoWriter writer(folder_ / "cards/fifo", "FN:Fifo\n");
        result = Convert(folder_.Path(), {"-o", "-", "cards/fifo", "cards/null", "/dev/stdin"},
                         WithInput("FN:Piped\n"));
    }
    // The null device gives no line: its record is written, and it is reported.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvanex-convert: cards/null: no vCard found\n");
    EXPECT_EQ(result.out, Document(Record("\t<FN>Fifo</FN>\r\n") + Record("") +
                                   Record("\t<FN>Piped</FN>\r\n")));

    WriteBytes(folder_ / "out/output.xml", "kept");
    MakeSocket(folder_ / "cards/socket.vcf");
    result = Convert(folder_ / "out", {"../cards/b.vcf", "../cards/socket.vcf"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tolvanex-convert: ../cards/socket.vcf: No such device or address\n");
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), "kept");
}

// Standard output that cannot be written is a failure: for --help and --version, and for
// the document of -o -.
TEST_F(ConvertCommand, ReportsAWriteErrorOnStandardOutput) {
    ASSERT_EQ(::mknod((folder_ / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    Setting setting;
    setting.output = folder_ / "full";
    for (const std::string program : {TOLVANEX_CONVERT, TOLVANEX_WINDOW}) {
        setting.program = program;
        const std::string name = std::filesystem::path(program).filename();
        for (const char* option : {"--help", "--version"}) {
            const Result result = Convert(folder_.Path(), {option}, setting);
            EXPECT_EQ(result.status, 1) << name << option;
            EXPECT_EQ(result.err, name + ": write error: No space left on device\n")
                << name << option;
        }
    }
    setting.program = TOLVANEX_CONVERT;
    const Result result = Convert(folder_.Path(), {"-o", "-", "cards/b.vcf"}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvanex-convert: standard output: No space left on device\n");
}

struct StopCase {
    const char* name;
    int signal;
    int status;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class StopSignals : public ConvertCommand, public ::testing::WithParamInterface<StopCase> {};

// Whether the process runs the command and holds its standard input open a second time:
// it is reading it.
bool ReadsStandardInput(pid_t process) {
    const std::string fds = "/proc/" + std::to_string(process) + "/fd";
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", error) !=
        std::filesystem::canonical(TOLVANEX_CONVERT)) {
        return false;
    }
    const std::filesystem::path input = std::filesystem::read_symlink(fds + "/0", error);
    int holders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        holders += std::filesystem::read_symlink(entry.path(), error) == input ? 1 : 0;
    }
    return !input.empty() && holders >= 2;
}

// Stopped while it reads standard input, the command leaves no temporary file and exits
// with 128 + the signal's number, leaving the old output as it was.
TEST_P(StopSignals, LeaveNoTemporaryFileAndExitWithTheSignalsStatus) {
    std::filesystem::create_directory(folder_ / "tmp");
    WriteBytes(folder_ / "out/output.xml", "kept");
    Setting setting;
    setting.input.reset();
    setting.environment = {"TMPDIR=" + folder_ / "tmp"};
    setting.signal = GetParam().signal;
    setting.ready = ReadsStandardInput;
    const Result result = Convert(folder_ / "out", {"-j1", "-"}, setting);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(Contents("tmp"), std::vector<std::string>{});
    EXPECT_EQ(Contents("out"), std::vector<std::string>{"out/output.xml"});
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignals,
    ::testing::Values(StopCase{"Interrupt", SIGINT, 130}, StopCase{"Terminate", SIGTERM, 143},
                      StopCase{"HangUp", SIGHUP, 129}, StopCase{"BrokenPipe", SIGPIPE, 141},
                      StopCase{"Alarm", SIGALRM, 142}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// A stop signal that was ignored when the command started, as under nohup or in a script's
// background job, stays ignored: the command finishes its run.
TEST_F(ConvertCommand, GoesOnAfterAStopSignalIgnoredAtItsStart) {
    for (const int signal : {SIGHUP, SIGINT}) {
        Setting setting;
        setting.input.reset();
        setting.ignored = {signal};
        setting.signal = signal;
        setting.ready = ReadsStandardInput;
        setting.inputAfterSignal = "FN:Late\n";
        const Result result = Convert(folder_ / "out", {"-j1", "-"}, setting);
        EXPECT_EQ(result.status, 0) << signal;
        EXPECT_EQ(result.err, "") << signal;
        EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), Document(Record("\t<FN>Late</FN>\r\n")))
            << signal;
    }
}

// Started with standard error closed, the command writes its failures nowhere rather than
// into the document, which would otherwise take that descriptor.
TEST_F(ConvertCommand, KeepsFailuresOutOfTheDocumentWhenStandardErrorIsClosed) {
    WriteBytes(folder_ / "cards/none.vcf", "NOTE\n");
    Setting setting;
    setting.closed = {STDERR_FILENO};
    const Result result =
        Convert(folder_.Path(), {"-o", "out/all.xml", "cards/b.vcf", "cards/none.vcf"}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadBytes(folder_ / "out/all.xml"),
              Document(Record("\t<FN>B</FN>\r\n") + Record("")));
}

// Standard output appended to a source of the run would feed the document into itself.
TEST_F(ConvertCommand, RefusesStandardOutputThatIsOneOfTheSources) {
    const std::pair<std::string, std::string> cases[] = {
        {"cards/b.vcf", "cards/b.vcf"},
        {"cards", "cards/b.vcf"},
    };
    for (const auto& [path, shown] : cases) {
        SCOPED_TRACE(path);
        Setting setting;
        setting.output = folder_ / "cards/b.vcf";
        const Result result = Convert(folder_.Path(), {"-o", "-", path}, setting);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "tolvanex-convert: " + shown + ": input file is output file\n");
        EXPECT_EQ(ReadBytes(folder_ / "cards/b.vcf"), "FN:B\n");
    }
}

// Many jobs under a low limit of open files convert every file: the rows built ahead keep
// no more files open than the limit leaves room for.
TEST_F(ConvertCommand, ConvertsEveryFileOnManyJobsUnderALowOpenFileLimit) {
    constexpr int kFiles = 150;
    for (int i = 0; i < kFiles; ++i) {
        WriteBytes(folder_ / ("many/m" + std::to_string(i) + ".vcf"),
                   "FN:M" + std::to_string(i) + "\n");
    }
    Setting setting;
    setting.openFiles = 64;
    const Result result = Convert(folder_.Path(), {"--each", "-j16", "-d", "out", "many"}, setting);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    for (int i = 0; i < kFiles; ++i) {
        const std::string number = std::to_string(i);
        std::string target = "out/m";
        target += number;
        target += ".xml";
        EXPECT_EQ(ReadBytes(folder_ / target), Document(Record("\t<FN>M" + number + "</FN>\r\n")))
            << target;
    }
}

// A combined run that fails ends even while a FIFO that nobody writes is still to come: its
// turn never comes, and nothing waits for it.
TEST_F(ConvertCommand, EndsAFailedRunWithAFifoWithoutAWriterStillToCome) {
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        lines += "FN:Ann\n";
    }
    WriteBytes(folder_ / "cards/large.vcf", lines);
    ASSERT_EQ(::mkfifo((folder_ / "cards/waiting.vcf").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((folder_ / "full").c_str(), S_IFCHR | 0600, ::makedev(1, 7)), 0);
    const Result result =
        Convert(folder_.Path(), {"-j2", "-o", "full", "cards/large.vcf", "cards/waiting.vcf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvanex-convert: full: No space left on device\n");
}

TEST_F(ConvertCommand, ShowsProgressOnlyOnATerminalThatCanRedrawALine) {
    const std::string redrawn = ConvertOnTerminal(folder_.Path(), {"--out=out", "cards"}, "xterm");
    EXPECT_NE(redrawn.find("\rProcessing: a.VCF  33%\x1b[K"), std::string::npos) << redrawn;
    EXPECT_EQ(redrawn.substr(redrawn.size() - 4), "\r\x1b[K");
    EXPECT_EQ(ConvertOnTerminal(folder_.Path(), {"--out=out", "cards"}, "dumb"), "");
    EXPECT_EQ(ConvertOnTerminal(folder_.Path(), {"-q", "--out=out", "cards"}, "xterm"), "");
}

// The progress line is cut to the terminal's width, so that a long name never wraps; the
// document of -o - on the same terminal starts on a line of its own.
TEST_F(ConvertCommand, FitsTheProgressLineToTheTerminal) {
    const std::string name(60, 'n');
    WriteBytes(folder_ / ("long/" + name + ".vcf"), "FN:N\n");
    const std::string shown = ConvertOnTerminal(folder_.Path(), {"--out=out", "long"}, "xterm", 40);
    EXPECT_EQ(shown, "\rProcessing: " + name.substr(0, 21) + "  100%\x1b[K\r\x1b[K");
    const std::string document =
        ConvertOnTerminal(folder_.Path(), {"-o", "-", "long"}, "xterm", 40, true);
    EXPECT_EQ(document.rfind("<xml>", 0), 0U) << document;
}

// Of many files, the progress line shows a few, at most ten a second, and ends on the last
// file at 100 % before it is cleared.
TEST_F(ConvertCommand, RedrawsTheProgressLineSparinglyAndEndsOnTheLastFile) {
    for (int i = 0; i < 300; ++i) {
        WriteBytes(folder_ / ("many/p" + std::to_string(1000 + i) + ".vcf"), "FN:P\n");
    }
    for (const char* mode : {"--combined", "--each"}) {
        const std::string shown =
            ConvertOnTerminal(folder_.Path(), {mode, "--out=out", "many"}, "xterm");
        const std::string end = "\rProcessing: p1299.vcf  100%\x1b[K\r\x1b[K";
        ASSERT_GE(shown.size(), end.size()) << mode;
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << mode;
        EXPECT_LT(std::count(shown.begin(), shown.end(), '\r'), 100) << mode;
    }
}

TEST_F(ConvertCommand, HelpListsTheShortFormsAndVersionNamesTheProgram) {
    Result result = Convert(folder_.Path(), {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: tolvanex-convert [OPTION]... PATH...\n", 0), 0u);
    for (std::size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_LE(end - start, 80U) << result.out.substr(start, end - start);
    }
    EXPECT_NE(result.out.find("\n  129, 130, 141, 142, 143\n"
                              "       stopped by SIGHUP, SIGINT, SIGPIPE, SIGALRM or SIGTERM\n"),
              std::string::npos);
    for (const char* line :
         {"  -c, --combined ", "  -e, --each ", "  -d, --out=FOLDER ", "  -b, --beside ",
          "  -o, --output=FILE ", "  -x, --ext=EXT ", "      --files0-from=F ",
          "  find ~ -name '*.vcf' -print0 | tolvanex-convert --files0-from=- -o all.xml\n",
          "      --standard ", "      --xcard ", "  -j, --jobs=N ", "  -q, --quiet ",
          "  -v, --verbose ", "  -h, --help ", "  -V, --version "}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line;
    }
    result = Convert(folder_.Path(), {"-V"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("tolvanex-convert ", 0), 0u);
    EXPECT_NE(result.out.find("\nCopyright (c) 2026 The Tolvanex developers\nLicense: MIT "),
              std::string::npos);
}

struct JobsCase {
    const char* name;
    // OUT stands for the run's own output folder; the sources follow.
    std::vector<std::string> arguments;
};

void PrintTo(const JobsCase& c, std::ostream* out) {
    *out << c.name;
}

class JobCounts : public ConvertCommand, public ::testing::WithParamInterface<JobsCase> {
  protected:
    // Sources of every kind in one tree: small and multi-card files, a UTF-16LE file, an
    // empty one, files larger than a read piece, and what the scan passes over (a FIFO, a
    // folder and a link to nothing, all named .vcf). Each case names the FIFOs too, so
    // that streams come first and in the middle.
    void SetUp() override {
        ConvertCommand::SetUp();
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + n + "\r\nN:Last " + n +
                               ";First\r\nEMAIL:p" + n + "@example.org\r\nTEL;WORK:555 " + n +
                               "\r\nEND:VCARD\r\n";
            WriteBytes(folder_ / ("mixed/" + n + ".vcf"), i % 3 == 0 ? card + card : card);
        }
        WriteBytes(folder_ / "mixed/empty.vcf", "");
        WriteBytes(folder_ / "mixed/utf16.vcf", std::string("\xFF\xFE"
                                                            "F\0N\0:\0\xE9\0\n\0",
                                                            12));
        std::string photos;
        for (int i = 0; i < 3000; ++i) {
            photos += "BEGIN:VCARD\nVERSION:2.1\nFN:Photo " + std::to_string(i) +
                      "\nPHOTO;ENCODING=BASE64;TYPE=JPEG:" + std::string(1000, 'Q') +
                      "\nEND:VCARD\n";
        }
        WriteBytes(folder_ / "mixed/photos.vcf", photos);
        WriteBytes(folder_ / "mixed/long line.vcf",
                   "NOTE:" + std::string(3 << 20, 'n') + "\nFN:After\n");
        ASSERT_EQ(::mkfifo((folder_ / "mixed/pipe.vcf").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((folder_ / "cards/pipe2.vcf").c_str(), 0600), 0);
        std::filesystem::create_directory(folder_ / "mixed/folder.vcf");
        std::filesystem::create_symlink("nowhere", folder_ / "mixed/gone.vcf");
    }

    // The files of a folder with their bytes, named relative to it.
    std::vector<std::pair<std::string, std::string>> Files(const std::string& below) const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : Contents(below)) {
            files.emplace_back(name.substr(below.size()), ReadBytes(folder_ / name));
        }
        return files;
    }

    Result Run(unsigned jobs) {
        const std::string out = "out" + std::to_string(jobs);
        std::filesystem::create_directory(folder_ / out);
        std::vector<std::string> arguments = GetParam().arguments;
        for (std::string& argument : arguments) {
            if (const std::size_t at = argument.find("OUT"); at != std::string::npos) {
                argument.replace(at, 3, out);
            }
        }
        arguments.insert(arguments.end(), {"--jobs=" + std::to_string(jobs), "mixed/pipe.vcf",
                                           "mixed", "cards/pipe2.vcf", "cards/b.vcf"});
        const FifoWriter first(folder_ / "mixed/pipe.vcf", "BEGIN:VCARD\nFN:First\nEND:VCARD\n");
        const FifoWriter middle(folder_ / "cards/pipe2.vcf", "FN:Middle\n");
        return Convert(folder_.Path(), arguments);
    }
};

// Output bytes, reports and exit status are those of one job whatever the number of jobs.
TEST_P(JobCounts, GiveTheBytesOfOneJob) {
    const Result one = Run(1);
    const Result four = Run(4);
    // The empty file and the UTF-16 file without a line the readings take are reported.
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.err, "");
    EXPECT_EQ(four.status, one.status);
    EXPECT_EQ(four.err, one.err);
    EXPECT_EQ(four.out, one.out);
    EXPECT_NE(Files("out1").size() + one.out.size(), 0u);
    EXPECT_EQ(Files("out4"), Files("out1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobCounts,
    ::testing::Values(JobsCase{"Combined", {"--out=OUT"}},
                      JobsCase{"CombinedStandard", {"--standard", "-d", "OUT"}},
                      JobsCase{"CombinedXCard", {"--xcard", "-dOUT"}},
                      JobsCase{"CombinedVerbose", {"-v", "-o", "OUT/all.xml"}},
                      JobsCase{"ToStandardOutput", {"--standard", "-o", "-"}},
                      JobsCase{"Each", {"--each", "--out=OUT"}},
                      JobsCase{"EachStandard", {"--each", "--standard", "--out=OUT"}},
                      JobsCase{"EachXCardVerbose", {"-ev", "--xcard", "--out=OUT"}}),
    [](const ::testing::TestParamInfo<JobsCase>& info) { return info.param.name; });

TEST_F(ConvertCommand, ShowsTheSameProgressWhateverTheNumberOfJobs) {
    EXPECT_EQ(ConvertOnTerminal(folder_.Path(), {"-j", "3", "--out=out", "cards"}, "xterm"),
              ConvertOnTerminal(folder_.Path(), {"-j1", "--out=out", "cards"}, "xterm"));
}

TEST_F(ConvertCommand, TakesTheStandardReadingAndXCardOptions) {
    WriteBytes(folder_ / "cards/card.vcf", "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n");
    for (const char* format : {"--standard", "--xcard"}) {
        const Result result = Convert(folder_.Path(), {format, "--out=out", "cards/card.vcf"});
        EXPECT_EQ(result.status, 0) << format;
        EXPECT_EQ(result.err, "") << format;
        EXPECT_TRUE(std::filesystem::exists(folder_ / "out/output.xml")) << format;
    }
}

// A file that holds no card writes no document and is named on a line of its own; in xCard,
// so is a file whose only card holds nothing but its version.
TEST_F(ConvertCommand, NamesAFileWithoutACardAndWritesNoDocumentForIt) {
    WriteBytes(folder_ / "cards/bare.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n");
    const std::string noCard = "tolvanex-convert: cards/b.vcf: no vCard found\n";
    struct Case {
        const char* format;
        std::string err;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"--standard", noCard, {"out/bare.xml"}},
        {"--xcard", noCard + "tolvanex-convert: cards/bare.vcf: no vCard found\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Result result = Convert(
            folder_.Path(), {c.format, "--each", "--out=out", "cards/b.vcf", "cards/bare.vcf"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(Contents("out"), c.out);
        std::filesystem::remove(folder_ / "out/bare.xml");
    }
}

TEST_F(ConvertCommand, ListsTheFormatsWithTheirTitlesAndExtensions) {
    const Result result = Convert(folder_.Path(), {"--list-formats"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "records        Contact records           .xml\n"
              "xcard          xCard (RFC 6351)          .xml\n"
              "cisco          Cisco IP phone directory  .xml\n"
              "contact-sheet  Contact sheet (HTML)      .html\n"
              "grandstream    Grandstream phone book    .xml\n"
              "snom           Snom phone book           .xml\n"
              "spreadsheet    Spreadsheet (CSV)         .csv\n"
              "yealink        Yealink phone book        .xml\n");
}

// A stylesheet of one's own: every card's formatted name, each followed by ";".
constexpr char kNamesStylesheet[] =
    "<xsl:stylesheet version=\"1.0\" "
    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:v=\"urn:ietf:params:xml:ns:vcard-4.0\">\n"
    "<xsl:output method=\"text\"/>\n"
    "<xsl:template match=\"/\"><xsl:for-each select=\"//v:fn\">"
    "<xsl:value-of select=\".\"/>;</xsl:for-each></xsl:template>\n"
    "</xsl:stylesheet>\n";

// A stylesheet names the extension of what it writes, each file and the combined one.
TEST_F(ConvertCommand, WritesThroughAStylesheetUnderItsExtension) {
    WriteBytes(folder_ / "cards/b.vcf", "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n");
    WriteBytes(folder_ / "cards/a.VCF", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
    Result result = Convert(folder_.Path(), {"--format=spreadsheet", "--each", "--out=out",
                                             "cards/b.vcf", "cards/a.VCF"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Contents("out"), (std::vector<std::string>{"out/a.csv", "out/b.csv"}));
    EXPECT_EQ(ReadBytes(folder_ / "out/b.csv").substr(0, 15),
              "\xEF\xBB\xBF"
              "Display name");

    WriteBytes(folder_ / "own.xsl", kNamesStylesheet);
    WriteBytes(folder_ / "cards/deeper/d.vcf",
               "BEGIN:VCARD\r\nFN:D\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:E\r\nEND:VCARD\r\n");
    result = Convert(folder_.Path(),
                     {"--stylesheet", "own.xsl", "--out=out", "cards/b.vcf", "cards/deeper"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvanex-convert: cards/deeper/c.vcf: no vCard found\n");
    EXPECT_EQ(ReadBytes(folder_ / "out/output.txt"), "B;D;E;");
}

// Through a stylesheet, standard output gets the transformed document, and the checks
// against writing over a source look at the files that the format writes.
TEST_F(ConvertCommand, TransformsToStandardOutputAndChecksTheFormatsOwnTargets) {
    WriteBytes(folder_ / "names.xsl", kNamesStylesheet);
    WriteBytes(folder_ / "cards/p.vcf", "BEGIN:VCARD\r\nFN:P\r\nEND:VCARD\r\n");
    WriteBytes(folder_ / "cards/q.vcf", "BEGIN:VCARD\r\nFN:Q\r\nEND:VCARD\r\n");
    Result result = Convert(folder_.Path(),
                            {"--stylesheet=names.xsl", "-o", "-", "cards/p.vcf", "cards/q.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "P;Q;");

    // A link to the source q.vcf where the format's target of each file, or the combined
    // one, goes.
    struct Case {
        const char* link;
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {"out/q.txt",
         {"--stylesheet=names.xsl", "--each", "--out=out", "cards/p.vcf", "cards/q.vcf"},
         "tolvanex-convert: out/q.txt: converting cards/q.vcf would write over this source of "
         "the run; nothing converted\n"},
        {"out/output.txt",
         {"--stylesheet=names.xsl", "--out=out", "cards/p.vcf", "cards/q.vcf"},
         "tolvanex-convert: out/output.txt: the combined document would write "
         "over this source of the run; nothing converted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink("../cards/q.vcf", folder_ / c.link);
        result = Convert(folder_.Path(), c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadBytes(folder_ / "cards/q.vcf"), "BEGIN:VCARD\r\nFN:Q\r\nEND:VCARD\r\n");
        std::filesystem::remove(folder_ / c.link);
    }
}

// A format that cannot be had converts nothing; a transformation that fails writes nothing
// and leaves the old target.
TEST_F(ConvertCommand, RefusesAFormatItCannotHaveAndKeepsTheTargetOfAFailedTransformation) {
    Result result = Convert(folder_.Path(), {"--format=fax", "--out=out", "cards"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tolvanex-convert: unknown format 'fax' (see --list-formats)\n");
    WriteBytes(folder_ / "broken.xsl", "<xsl:stylesheet");
    result = Convert(folder_.Path(), {"--stylesheet=broken.xsl", "--out=out", "cards"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "tolvanex-convert: broken.xsl: Stylesheet error at line 1: Namespace prefix xsl on "
              "stylesheet is not defined\n");
    EXPECT_EQ(Contents("out"), std::vector<std::string>());

    WriteBytes(folder_ / "out/output.xml", "kept");
    WriteBytes(folder_ / "stop.xsl",
               "<xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
               "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">No</xsl:message>"
               "</xsl:template>\n"
               "</xsl:stylesheet>\n");
    WriteBytes(folder_ / "cards/b.vcf", "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n");
    result = Convert(folder_.Path(), {"--stylesheet=stop.xsl", "--out=out", "cards/b.vcf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvanex-convert: stop.xsl: Stylesheet error: No\n");
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), "kept");
}

}  // namespace
}  // namespace tolvanex
