#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error_trap.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tolvanex-convert in the folder, with standard error going to a file (no terminal).
Result Convert(const std::string& folder, std::vector<std::string> arguments) {
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    arguments.insert(arguments.begin(), TOLVANEX_CONVERT);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Result result;
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

std::string Record(const std::string& elements) {
    return "<contact>\r\n" + elements + "</contact>\r\n";
}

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

    TempFolder folder_;
};

TEST_F(ConvertCommand, CombinesAFolderTreeInScanOrderIntoOutputXml) {
    const Result result = Convert(folder_.Path(), {"--out", "out", "cards", "cards/b.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"),
              "<xml>\r\n" + Record("\t<FN>A</FN>\r\n") + Record("\t<FN>B</FN>\r\n") +
                  Record("\t<FN>C</FN>\r\n") + Record("\t<FN>B</FN>\r\n") + "</xml>\r\n");
}

TEST_F(ConvertCommand, EachFileBesideItsSourceOrInTheCurrentFolder) {
    Result result = Convert(folder_.Path(), {"--each", "--beside", "--ext", "txt", "cards"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(folder_ / "cards/notes.xml"),
              "<xml>\r\n" + Record("\t<FN>Text</FN>\r\n") + "</xml>\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cards/b.xml"));

    result = Convert(folder_ / "out", {"--each", "../cards/deeper/c.vcf"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(folder_ / "out/c.xml"),
              "<xml>\r\n" + Record("\t<FN>C</FN>\r\n") + "</xml>\r\n");
}

TEST_F(ConvertCommand, RefusesAnEmptyListAndAMissingFolderWithStatusTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{}, "You forgot to add vcf files.\n"},
        {{"--ext", "doc", "cards"}, "You forgot to add vcf files.\n"},
        {{"--out", "nowhere", "cards"}, "Folder does not exist. Please select another folder.\n"},
    };
    for (const Case& c : cases) {
        const Result result = Convert(folder_.Path(), c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "output.xml"));
}

TEST_F(ConvertCommand, PrintsEachReportAndExitsWithStatusOne) {
    ASSERT_EQ(::mkfifo((folder_ / "out/pipe.vcf").c_str(), 0600), 0);
    WriteBytes(folder_ / "out/output.xml", "kept");
    ::chmod((folder_ / "out/output.xml").c_str(), 0444);
    const Result result = Convert(folder_ / "out", {"pipe.vcf"});
    EXPECT_EQ(result.status, 1);
    const auto report = [](const std::string& description, int line) {
        return BuildReportMessage(description,
                                  "in Tolvanex2021/08/31.modVCF.ConvertVCFToSingleXML ", line,
                                  ReportForm::Full, kDefaultSupportAddress) +
               "\n";
    };
    // The target that cannot be written is refused before any source is read.
    EXPECT_EQ(result.err, report("Permission denied: " + folder_ / "out/output.xml", 100));
    EXPECT_EQ(ReadBytes(folder_ / "out/output.xml"), "kept");
}

TEST_F(ConvertCommand, HelpVersionAndUsageErrors) {
    Result result = Convert(folder_.Path(), {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: tolvanex-convert [--combined | --each]", 0), 0u);
    result = Convert(folder_.Path(), {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("tolvanex-convert ", 0), 0u);
    result = Convert(folder_.Path(), {"--bogus", "cards"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("tolvanex-convert: unknown or incomplete option '--bogus'\n", 0),
              0u);
    result = Convert(folder_.Path(), {"cards", "--out"});
    EXPECT_EQ(result.status, 2);
}

}  // namespace
}  // namespace tolvanex
