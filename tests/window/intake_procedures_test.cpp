#include "intake_procedures.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::TempFolder;
using testing::WriteBytes;
using Rows = std::vector<std::string>;
using namespace std::string_literals;

TEST(DialogResult, OnePathOrTheFolderAndTheNamesSeparatedByNul) {
    EXPECT_EQ(DialogResultText({}), "");
    EXPECT_EQ(DialogResultText({"/a/b.vcf"}), "/a/b.vcf");
    EXPECT_EQ(DialogResultText({"/a/x.vcf", "/a/y.vcf"}), "/a\0x.vcf\0y.vcf"s);
    EXPECT_EQ(DialogResultText({"/x.vcf", "/y.vcf"}), "/\0x.vcf\0y.vcf"s);

    EXPECT_EQ(RowsFromDialogResult(""), Rows{});
    EXPECT_EQ(RowsFromDialogResult("/a/b.vcf"), Rows{"/a/b.vcf"});
    EXPECT_EQ(RowsFromDialogResult("/a\0y.vcf\0x.vcf"s), (Rows{"/a/y.vcf", "/a/x.vcf"}));
    EXPECT_EQ(RowsFromDialogResult("/\0x.vcf\0y.vcf"s), (Rows{"/x.vcf", "/y.vcf"}));
}

// The picked paths, the dialog's result text for them and back: the rows are the paths as
// picked, in the dialog's order.
struct PickedCase {
    const char* name;
    Rows picked;
    std::string result;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const PickedCase& c, std::ostream* out) {
    *out << c.name;
}

class DialogRoundTrip : public ::testing::TestWithParam<PickedCase> {};

TEST_P(DialogRoundTrip, EveryPickedPathBecomesItsRow) {
    EXPECT_EQ(DialogResultText(GetParam().picked), GetParam().result);
    EXPECT_EQ(RowsFromDialogResult(GetParam().result), GetParam().picked);
}

INSTANTIATE_TEST_SUITE_P(
    Picked, DialogRoundTrip,
    ::testing::Values(
        PickedCase{"TwoInAFolderInTheDialogsOrder", {"/a/y.vcf", "/a/x.vcf"}, "/a\0y.vcf\0x.vcf"s},
        PickedCase{"NotAVcfNotThereNotAscii",
                   {"/Kontakte/M\xc3\xbcller.doc"},
                   "/Kontakte/M\xc3\xbcller.doc"},
        PickedCase{"OneInASubFolder", {"/a/x.vcf", "/a/sub/y.vcf"}, "/a\0x.vcf\0sub/y.vcf"s},
        PickedCase{"TwoSubFoldersInterleaved",
                   {"/a/b/x.vcf", "/a/c/y.vcf", "/a/b/z.vcf"},
                   "/a\0b/x.vcf\0c/y.vcf\0b/z.vcf"s},
        PickedCase{"FoldersWithACommonStart", {"/ab/x.vcf", "/a/y.vcf"}, "/\0ab/x.vcf\0a/y.vcf"s},
        PickedCase{"TheRootAndASubFolder", {"/x.vcf", "/a/y.vcf"}, "/\0x.vcf\0a/y.vcf"s},
        PickedCase{"TypedNamesOfTwoFolders", {"/a/x.vcf", "/b/c/y.vcf"}, "/\0a/x.vcf\0b/c/y.vcf"s}),
    [](const ::testing::TestParamInfo<PickedCase>& info) { return std::string(info.param.name); });

TEST(DialogResult, ASelectionThatDoesNotFitIsRefused) {
    const std::string name(200, 'n');
    Rows picked;
    for (int i = 0; i < 1400; ++i) {
        picked.push_back("/cards/" + name + std::to_string(i) + ".vcf");
    }
    EXPECT_THROW(DialogResultText(picked), TooManyFiles);
    picked.resize(1000);
    EXPECT_EQ(RowsFromDialogResult(DialogResultText(picked)), picked);
}

// A scripted window for adding a whole folder.
struct FolderIntake {
    std::map<std::string, std::string> store;
    std::string answer;
    std::string chosenFolder;
    std::vector<std::string> events;
    Rows rows;

    FolderIntakeHooks Hooks() {
        FolderIntakeHooks hooks;
        hooks.read = [this](const std::string& key, const std::string& fallback) {
            const auto found = store.find(key);
            return found == store.end() ? fallback : found->second;
        };
        hooks.write = [this](const std::string& key, const std::string& value) {
            store[key] = value;
        };
        hooks.askText = [this](const std::string& prompt, const std::string& preset) {
            events.push_back("ask " + prompt + " [" + preset + "]");
            return answer;
        };
        hooks.browse = [this](const std::string& title, const std::string& start) {
            events.push_back("browse " + title + " [" + start + "]");
            return chosenFolder;
        };
        hooks.setBusy = [this](BusyMark mark) {
            events.push_back(mark == BusyMark::Busy ? "busy" : "idle");
        };
        hooks.add = [this](std::string path) { rows.push_back(std::move(path)); };
        hooks.scan.reporter.show = [](const std::string& report) { ADD_FAILURE() << report; };
        return hooks;
    }
};

class AddAllFilesInFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a.vcf", "b.VCF", "c.txt", "~x.vcf", "sub/d.vcf"}) {
            WriteBytes(folder_ / name, "FN:x\n");
        }
    }
    TempFolder folder_;
};

TEST(AddAllFilesInFolder, RefusesAnEmptyHookBeforeAskingAnything) {
    struct Case {
        const char* hook;
        void (*clear)(FolderIntakeHooks& hooks);
    };
    const Case cases[] = {
        {"read", [](FolderIntakeHooks& hooks) { hooks.read = nullptr; }},
        {"add", [](FolderIntakeHooks& hooks) { hooks.add = nullptr; }},
    };
    for (const Case& c : cases) {
        FolderIntake intake;
        FolderIntakeHooks hooks = intake.Hooks();
        c.clear(hooks);
        try {
            AddAllFilesInFolder(hooks);
            ADD_FAILURE() << c.hook << " was taken empty";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(),
                      "AddAllFilesInFolder: the hook " + std::string(c.hook) + " is empty");
        }
        EXPECT_EQ(intake.events, std::vector<std::string>{});
    }
}

TEST_F(AddAllFilesInFolderTest, AsksTheExtensionThenTheFolderAndRemembersBoth) {
    FolderIntake intake;
    intake.answer = "vcf";
    intake.chosenFolder = folder_.Path();
    AddAllFilesInFolder(intake.Hooks());
    EXPECT_EQ(intake.events,
              (std::vector<std::string>{
                  "ask Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                  "doc for all doc files, etc.) [vcf]",
                  "browse Please select folder: []", "busy", "idle"}));
    EXPECT_EQ(intake.rows, (Rows{folder_ / "a.vcf", folder_ / "b.VCF", folder_ / "sub/d.vcf"}));
    EXPECT_EQ(intake.store, (std::map<std::string, std::string>{{"Extension", "vcf"},
                                                                {"LastFolder", folder_.Path()}}));

    intake.answer = "*";
    intake.rows.clear();
    intake.events.clear();
    AddAllFilesInFolder(intake.Hooks());
    EXPECT_TRUE(intake.events[0].ends_with(" [vcf]")) << intake.events[0];
    EXPECT_EQ(intake.events[1], "browse Please select folder: [" + folder_.Path() + "]");
    EXPECT_EQ(intake.rows, (Rows{folder_ / "a.vcf", folder_ / "b.VCF", folder_ / "c.txt",
                                 folder_ / "sub/d.vcf"}));
    EXPECT_EQ(intake.store["Extension"], "*");
}

TEST_F(AddAllFilesInFolderTest, CancellingStopsAndKeepsOnlyWhatWasAlreadyAnswered) {
    FolderIntake intake;
    intake.store = {{"Extension", "txt"}, {"LastFolder", "/previous"}};
    intake.answer = "";
    AddAllFilesInFolder(intake.Hooks());
    ASSERT_EQ(intake.events.size(), 1u);
    EXPECT_TRUE(intake.events[0].ends_with(" [txt]")) << intake.events[0];
    EXPECT_EQ(intake.store["Extension"], "txt");

    intake.answer = "doc";
    intake.chosenFolder = "";
    AddAllFilesInFolder(intake.Hooks());
    EXPECT_EQ(intake.events.back(), "browse Please select folder: [/previous]");
    EXPECT_EQ(intake.store, (std::map<std::string, std::string>{{"Extension", "doc"},
                                                                {"LastFolder", "/previous"}}));
    EXPECT_TRUE(intake.rows.empty());
}

// An extension other than the offered one: "*." and the extension as typed make the pattern,
// and the extension is remembered as typed.
struct ExtensionCase {
    const char* name;
    const char* typed;
    Rows rows;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const ExtensionCase& c, std::ostream* out) {
    *out << c.name;
}

class TypedExtension : public AddAllFilesInFolderTest,
                       public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(TypedExtension, MakesThePatternAndIsRemembered) {
    FolderIntake intake;
    intake.answer = GetParam().typed;
    intake.chosenFolder = folder_.Path();
    AddAllFilesInFolder(intake.Hooks());
    Rows expected;
    for (const std::string& name : GetParam().rows) {
        expected.push_back(folder_ / name);
    }
    EXPECT_EQ(intake.rows, expected);
    EXPECT_EQ(intake.store, (std::map<std::string, std::string>{{"Extension", GetParam().typed},
                                                                {"LastFolder", folder_.Path()}}));
}

INSTANTIATE_TEST_SUITE_P(Extensions, TypedExtension,
                         ::testing::Values(ExtensionCase{"AnotherExtension", "txt", {"c.txt"}},
                                           ExtensionCase{"KeptAsTypedWithItsBlank", " TXT", {}}),
                         [](const ::testing::TestParamInfo<ExtensionCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tolvanex
