#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cstring>
#include <tuple>

#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::WindowTest;
using testing::WriteBytes;
using Lines = std::vector<std::string>;
using Text = std::optional<std::string>;

class OutputOptionsTest : public WindowTest {
  protected:
    QLineEdit* Text1() const { return Find<QLineEdit>("Text1"); }
};

TEST_F(OutputOptionsTest, EachOptionClickStoresBothMembersOfItsGroup) {
    Open();
    Click("Option2");
    EXPECT_EQ(Stored("Option1"), "False");
    EXPECT_EQ(Stored("Option2"), "True");
    EXPECT_EQ(Stored("Option3"), std::nullopt);
    Click("Option1");
    EXPECT_EQ(Stored("Option1"), "True");
    EXPECT_EQ(Stored("Option2"), "False");

    Click("Option4");
    EXPECT_EQ(Stored("Option3"), "False");
    EXPECT_EQ(Stored("Option4"), "True");
    EXPECT_FALSE(Text1()->isEnabled());
    EXPECT_FALSE(Find("PushButton9")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>("Option1")->isChecked());
    Click("Option3");
    EXPECT_EQ(Stored("Option3"), "True");
    EXPECT_EQ(Stored("Option4"), "False");
    EXPECT_TRUE(Text1()->isEnabled());
    EXPECT_TRUE(Find("PushButton9")->isEnabled());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OutputOptionsTest, Check1AndTheFormatAreStoredAndXCardHoldsOneContactPerCard) {
    Form1& form = Open();
    auto* check1 = Find<QCheckBox>("Check1");
    // Check1, Combo1 as stored, then Check1 as shown: checked, enabled.
    using Step = std::tuple<Text, Text, bool, bool, OutputFormat>;
    const auto now = [&] {
        return Step{Stored("Check1"), Stored("Combo1"), check1->isChecked(), check1->isEnabled(),
                    form.ChosenFormat()};
    };
    Click("Check1");
    EXPECT_EQ(now(), (Step{"True", std::nullopt, true, true, OutputFormat::Standard}));
    Click("Check1");
    EXPECT_EQ(now(), (Step{"False", std::nullopt, false, true, OutputFormat::Classic}));
    Choose("xCard (RFC 6351)");
    EXPECT_EQ(now(), (Step{"False", "xcard", true, false, OutputFormat::XCard}));
    // Disabled: a click changes nothing.
    Click("Check1");
    EXPECT_EQ(now(), (Step{"False", "xcard", true, false, OutputFormat::XCard}));
    Choose("Contact records");
    EXPECT_EQ(now(), (Step{"False", "records", false, true, OutputFormat::Classic}));
    // By keyboard: Space toggles the box that has the focus.
    check1->setFocus();
    QTest::keyClick(check1, Qt::Key_Space);
    EXPECT_EQ(now(), (Step{"True", "records", true, true, OutputFormat::Standard}));
    Choose("xCard (RFC 6351)");
    Choose("Contact records");
    // Leaving xCard gives Check1 back its own state.
    EXPECT_EQ(now(), (Step{"True", "records", true, true, OutputFormat::Standard}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// The shipped stylesheets are listed by title; "Other stylesheet..." asks for a file, lists
// and stores it, and a cancelled dialog keeps the entry chosen before.
TEST_F(OutputOptionsTest, ListsTheShippedFormatsAndAnotherStylesheet) {
    WriteBytes(folder / "program/formats/names.xsl",
               "<xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
               "<tx:about xmlns:tx=\"urn:tolvanex:format\" title=\"Names\">Names.</tx:about>\n"
               "</xsl:stylesheet>\n");
    WriteBytes(folder / "program/formats/_part.xsl", "<not a format/>");
    Form1& form = Open();
    auto* combo = Find<QComboBox>("Combo1");
    QStringList entries;
    for (int entry = 0; entry < combo->count(); ++entry) {
        entries.push_back(combo->itemText(entry));
    }
    EXPECT_EQ(entries,
              (QStringList{"Contact records", "xCard (RFC 6351)", "Names", "Other stylesheet..."}));
    Choose("Names");
    EXPECT_EQ(Stored("Combo1"), "names");
    EXPECT_EQ(form.ChosenTransform()->Extension(), ".xml");

    dialogs.pickedFiles = {{}, {FromNative(folder / "own.xsl")}};
    Choose("Other stylesheet...");
    EXPECT_EQ(combo->currentText(), "Names");
    Choose("Other stylesheet...");
    EXPECT_EQ(combo->currentText(), "own.xsl");
    EXPECT_EQ(Stored("Combo1"), folder / "own.xsl");
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(dialogs.shown,
              (Lines{"open files Other stylesheet | XSLT stylesheets (*.xsl *.xslt)",
                     "open files Other stylesheet | XSLT stylesheets (*.xsl *.xslt)"}));
    // The file is gone: the run cannot have it and says so.
    EXPECT_THROW(form.ChosenTransform(), Failure);
}

TEST_F(OutputOptionsTest, EveryChangeOfText1IsStored) {
    Open();
    Text1()->clear();
    EXPECT_EQ(Stored("Text1"), "");
    for (const char* typed : {"/", "/d", "/d,"}) {
        QTest::keyClick(Text1(), typed[std::strlen(typed) - 1]);
        EXPECT_EQ(Stored("Text1"), typed);
    }
}

TEST_F(OutputOptionsTest, BrowsingFillsText1AndRemembersTheFolder) {
    struct Case {
        const char* name;
        Text lastFolder;    // before the click
        QString answer;     // empty: cancelled
        std::string text1;  // after the click
        Text lastFolderAfter;
    };
    const Case cases[] = {
        {"first browse", std::nullopt, "/data/cards", "/data/cards/", "/data/cards"},
        {"from the last folder", "/srv/last", "/srv/other", "/srv/other/", "/srv/other"},
        {"root", "/srv/last", "/", "/", "/"},
        {"cancelled", "/srv/last", "", Desktop(), "/srv/last"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder / "Kelvarin.conf");
        if (c.lastFolder) {
            Store({{"LastFolderDot", FromNative(*c.lastFolder)}});
        }
        dialogs.shown.clear();
        dialogs.folders = {c.answer};
        Open();
        Click("PushButton9");
        EXPECT_EQ(dialogs.shown,
                  Lines{"browse Please select folder: from " + c.lastFolder.value_or("")})
            << c.name;
        EXPECT_EQ(Text1()->text().toStdString(), c.text1) << c.name;
        EXPECT_EQ(Stored("Text1"), c.text1) << c.name;
        EXPECT_EQ(Stored("LastFolderDot"), c.lastFolderAfter) << c.name;
        // Choosing a folder leaves the save options as they were.
        EXPECT_EQ(Stored("Option3"), std::nullopt) << c.name;
        window.reset();
    }
}

TEST_F(OutputOptionsTest, TheNextBrowseStartsAtTheFolderJustChosen) {
    dialogs.folders = {"/data/first", ""};
    Open();
    Click("PushButton9");
    Click("PushButton9");
    EXPECT_EQ(dialogs.shown, (Lines{"browse Please select folder: from ",
                                    "browse Please select folder: from /data/first"}));
}

TEST_F(OutputOptionsTest, AStoreThatCannotBeWrittenLeavesTheWindowWorking) {
    WriteBytes(folder / "not-a-folder", "");
    Open(FromNative(folder / "not-a-folder/Kelvarin.conf"));
    dialogs.folders = {"/data/cards"};
    // The option handlers have no report; the browse button has the short one.
    Click("Option4");
    Click("Option3");
    Click("PushButton9");
    EXPECT_TRUE(Find<QRadioButton>("Option3")->isChecked());
    // The startup could not store the sample record either, and its report says so.
    EXPECT_EQ(
        dialogs.shown,
        (Lines{"report Permission denied\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 110" +
                   std::string(testing::kReportTail),
               "browse Please select folder: from ",
               "report Permission denied\r\nin Tolvanex2021/08/31.Form1.PushButton9_Click "
               "at line 106"}));
    EXPECT_EQ(Text1()->text(), "/data/cards/");
}

}  // namespace
}  // namespace tolvanex
