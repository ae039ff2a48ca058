#include <unistd.h>

#include <string>
#include <vector>

#include "open_arguments.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::WindowTest;
using testing::WriteBytes;
using Paths = std::vector<std::string>;

struct ArgumentsCase {
    const char* name;
    std::vector<const char*> arguments;
    WindowArguments::Action action;
    Paths paths;
    std::vector<std::string> qtOptions = {};
    std::string problem = {};
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(WindowArgumentsTest, ReadsOptionsAndPaths) {
    std::vector<const char*> argv{"tolvanex"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const WindowArguments parsed = ParseWindowArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.action, GetParam().action);
    EXPECT_EQ(parsed.paths, GetParam().paths);
    EXPECT_EQ(parsed.qtOptions, GetParam().qtOptions);
    EXPECT_EQ(parsed.problem, GetParam().problem);
}

using Action = WindowArguments::Action;
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"None", {}, Action::Open, {}},
        ArgumentsCase{"FilesAndFoldersInOrder",
                      {"/a/Ann.vcf", "cards", "-", "/a/Ann.vcf"},
                      Action::Open,
                      {"/a/Ann.vcf", "cards", "-", "/a/Ann.vcf"}},
        ArgumentsCase{"Help", {"x.vcf", "--help"}, Action::Help, {"x.vcf"}},
        ArgumentsCase{"ShortHelp", {"-h"}, Action::Help, {}},
        ArgumentsCase{"Version", {"--version"}, Action::Version, {}},
        ArgumentsCase{"ShortVersion", {"-V"}, Action::Version, {}},
        ArgumentsCase{
            "QtOptionsForQt",
            {"-style", "Fusion", "a.vcf", "--platform=offscreen", "-reverse", "-stylesheet=my.qss"},
            Action::Open,
            {"a.vcf"},
            {"-style", "Fusion", "-platform", "offscreen", "-reverse", "-stylesheet", "my.qss"}},
        ArgumentsCase{"QtOptionWithoutItsValue",
                      {"a.vcf", "-platform"},
                      Action::Error,
                      {"-platform"},
                      {},
                      "option '-platform' requires an argument"},
        ArgumentsCase{"QtFlagWithAValue",
                      {"-reverse=yes"},
                      Action::Error,
                      {"-reverse=yes"},
                      {},
                      "option '-reverse' doesn't allow an argument"},
        ArgumentsCase{
            "DashesEndTheOptions", {"--", "--help", "-x.vcf"}, Action::Open, {"--help", "-x.vcf"}},
        ArgumentsCase{"UnknownOption",
                      {"a.vcf", "--bogus"},
                      Action::Error,
                      {"--bogus"},
                      {},
                      "unrecognized option '--bogus'"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; });

class OpenPathsTest : public WindowTest {};

TEST_F(OpenPathsTest, AddsAFileAsARowAndAFolderAsItsTree) {
    for (const char* name : {"x.doc", "D/a.vcf", "D/sub/s.vcf"}) {
        WriteBytes(folder / name, "FN:x\n");
    }
    Form1& form = Open();
    OpenPaths(form, {folder / "x.doc", folder / "D"});
    EXPECT_EQ(Rows(), (Paths{folder / "x.doc", folder / "D/a.vcf", folder / "D/sub/s.vcf"}));
}

TEST_F(OpenPathsTest, OpensThePathsOnceTheEventLoopRuns) {
    WriteBytes(folder / "D/a.vcf", "FN:x\n");
    Form1& form = Open();
    OpenPathsOnceStarted(form, {folder / "D"});
    EXPECT_EQ(Rows(), Paths{});
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), Paths{folder / "D/a.vcf"});
}

TEST_F(OpenPathsTest, TakesARelativePathFromTheCurrentFolder) {
    WriteBytes(folder / "D/a.vcf", "FN:x\n");
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    Form1& form = Open();
    OpenPaths(form, {"D/a.vcf", "D"});
    std::filesystem::current_path(saved);
    // Both name one file by one full path, which the list takes once.
    EXPECT_EQ(Rows(), (Paths{folder / "D/a.vcf"}));
}

}  // namespace
}  // namespace tolvanex
