#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "pointer_files.h"
#include "pointer_picture.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::CursorBytes;
using testing::IconBytes;
using testing::kReportTail;
using testing::ReadBytes;
using testing::ScopedEnvironment;
using testing::WindowTest;
using testing::WriteBytes;
using testing::WritePicture;

class StartupTest : public WindowTest {
  protected:
    // Which of Option1 to Option4 are selected, as "1010".
    std::string Options() const {
        std::string selected;
        for (const char* name : {"Option1", "Option2", "Option3", "Option4"}) {
            selected.push_back(Find<QRadioButton>(name)->isChecked() ? '1' : '0');
        }
        return selected;
    }
    std::string Text1() const { return Find<QLineEdit>("Text1")->text().toStdString(); }
    // Check1 as shown ("1" checked, "0" not, "-" checked and disabled), then the entry
    // Combo1 shows.
    std::string Checks() const {
        const auto* check = Find<QCheckBox>("Check1");
        return std::string(1, !check->isEnabled()  ? '-'
                              : check->isChecked() ? '1'
                                                   : '0') +
               " " + Find<QComboBox>("Combo1")->currentText().toStdString();
    }
};

TEST_F(StartupTest, FirstStartWithAnEmptyStore) {
    Form1& form = Open();
    EXPECT_EQ(Options(), "1010");
    EXPECT_EQ(Checks(), "0 Contact records");
    EXPECT_EQ(form.ChosenFormat(), OutputFormat::Classic);
    EXPECT_EQ(Text1(), Desktop());
    EXPECT_TRUE(Find("Frame6")->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Tolvanex");
    // Several sizes, none so large that the X server refuses the window's icon property.
    EXPECT_EQ(
        form.windowIcon().availableSizes(),
        (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}));
    EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->value(), 0);
    EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->text(), "Progress Bar");
    EXPECT_EQ(form.FileList().Count(), 0u);
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
    EXPECT_TRUE(dialogs.shown.empty());
    // The sample record (empty: no samples beside this program) and the output folder's text
    // are written; nothing else is.
    EXPECT_EQ(ReadBytes(folder / "Kelvarin.conf"),
              "[Tolvanex]\nSnapshot=\nText1=" + Desktop() + "\n");
}

TEST_F(StartupTest, RestoresTheStoredOptionsAndFolder) {
    struct Case {
        std::map<QString, QString> stored;
        std::string options;
        bool folderRowUsable;
        std::string text1;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {{{"Option3", "False"}, {"Option4", "True"}}, "1001", false, Desktop(), {}},
        // Neither selected: as at a first start.
        {{{"Option1", "False"}, {"Option2", "False"}}, "1010", true, Desktop(), {}},
        {{{"Option1", "0"}, {"Option2", "-1"}, {"Option3", "0"}, {"Option4", "0"}},
         "0110",
         true,
         Desktop(),
         {}},
        // Both selected: the later assignment wins.
        {{{"Option1", "True"}, {"Option2", "True"}, {"Option3", "1"}, {"Option4", "1"}},
         "0101",
         false,
         Desktop(),
         {}},
        {{{"Text1", "/data/out"}}, "1010", true, "/data/out", {}},
        // A text that is no Boolean leaves the option as it was and the startup goes on.
        {{{"Option3", "yes"}, {"Option4", "False"}, {"Text1", "/data/out"}},
         "1010",
         true,
         "/data/out",
         {"report Type mismatch\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 120" +
          std::string(kReportTail)}},
        {{{"Option1", "False"}, {"Option2", "yes"}},
         "1010",
         true,
         Desktop(),
         {"report Type mismatch\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 114" +
          std::string(kReportTail)}},
    };
    for (const Case& c : cases) {
        const std::string name = c.options + " " + c.text1;
        std::filesystem::remove(folder / "Kelvarin.conf");
        dialogs.shown.clear();
        Store(c.stored);
        Open();
        EXPECT_EQ(Options(), c.options) << name;
        EXPECT_EQ(Find("Frame6")->isEnabled(), c.folderRowUsable) << name;
        EXPECT_EQ(Find("Text1")->isEnabled(), c.folderRowUsable) << name;
        EXPECT_EQ(Find("PushButton9")->isEnabled(), c.folderRowUsable) << name;
        EXPECT_EQ(Text1(), c.text1) << name;
        EXPECT_EQ(dialogs.shown, c.shown) << name;
        window.reset();
    }
}

// Combo1 comes back as stored; a store of an earlier version that chose xCard with Check2
// starts with xCard.
TEST_F(StartupTest, RestoresCheck1AndTheOutputFormat) {
    struct Case {
        std::map<QString, QString> stored;
        std::string checks;
        OutputFormat format;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {{{"Check1", "True"}}, "1 Contact records", OutputFormat::Standard, {}},
        {{{"Check1", "False"}, {"Check2", "True"}}, "- xCard (RFC 6351)", OutputFormat::XCard, {}},
        {{{"Check1", "-1"}, {"Check2", "0"}}, "1 Contact records", OutputFormat::Standard, {}},
        {{{"Combo1", "xcard"}, {"Check2", "False"}}, "- xCard (RFC 6351)", OutputFormat::XCard, {}},
        {{{"Combo1", "records"}, {"Check2", "True"}},
         "0 Contact records",
         OutputFormat::Classic,
         {}},
        {{{"Combo1", "/home/ann/own.xsl"}}, "- own.xsl", OutputFormat::XCard, {}},
        // A format that is no longer shipped gives the records.
        {{{"Combo1", "fax"}}, "0 Contact records", OutputFormat::Classic, {}},
        // A text that is no Boolean leaves the box unchecked and the startup goes on.
        {{{"Check1", "yes"}, {"Check2", "True"}},
         "- xCard (RFC 6351)",
         OutputFormat::XCard,
         {"report Type mismatch\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 126" +
          std::string(kReportTail)}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder / "Kelvarin.conf");
        dialogs.shown.clear();
        Store(c.stored);
        Form1& form = Open();
        EXPECT_EQ(Checks(), c.checks) << c.checks;
        EXPECT_EQ(form.ChosenFormat(), c.format) << c.checks;
        EXPECT_EQ(dialogs.shown, c.shown) << c.checks;
        window.reset();
    }
}

TEST_F(StartupTest, WithoutADesktopFolderTheOutputFolderIsHome) {
    std::filesystem::remove(Desktop());
    Open();
    EXPECT_EQ(Text1(), folder / "home/");
    EXPECT_EQ(Stored("Text1"), folder / "home/");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartupTest, WithoutAHomeFolderText1StaysEmpty) {
    const ScopedEnvironment noHome("HOME", std::nullopt);
    Store({{"Text1", "/data/out"}, {"Option2", "True"}, {"Option4", "True"}});
    Open();
    EXPECT_EQ(dialogs.shown,
              std::vector<std::string>{
                  "report Path not found\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 118" +
                  std::string(kReportTail)});
    EXPECT_EQ(Text1(), "");
    EXPECT_EQ(Options(), "0101");
}

TEST_F(StartupTest, TheSupportAddressComesFromTheStore) {
    Store({{"SupportAddress", "help@example.org"}, {"Option1", "maybe"}});
    Form1& form = Open();
    // The window stood in its place already, so the report opened centred over it.
    ASSERT_EQ(dialogs.reportOwnerPlaces.size(), 1u);
    EXPECT_EQ(dialogs.reportOwnerPlaces[0], form.geometry());
    EXPECT_EQ(dialogs.shown,
              std::vector<std::string>{
                  "report Type mismatch\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 112"
                  "\r\rPlease email screenshot of this message to help@example.org"});
}

TEST_F(StartupTest, LoadsTheHandPointerBesideTheProgram) {
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        Qt::CursorShape shape;
        QPoint hotSpot;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"missing", std::nullopt, Qt::PointingHandCursor, {}, {}},
        {"cursor", CursorBytes({5, 7}), Qt::BitmapCursor, {5, 7}, {}},
        {"unreadable",
         QByteArray("not a picture"),
         Qt::PointingHandCursor,
         {},
         {"report Invalid picture\r\nin Tolvanex2021/08/31.Form1.Form_Load at line 108" +
          std::string(kReportTail)}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder / "program");
        if (c.file) {
            WritePicture(folder / "program/HAND-M.CUR", *c.file);
        }
        dialogs.shown.clear();
        Form1& form = Open();
        EXPECT_EQ(dialogs.shown, c.shown) << c.name;
        // The rest of the startup ran.
        EXPECT_EQ(Text1(), Desktop()) << c.name;
        form.SetPointer(Pointer::Custom);
        EXPECT_EQ(form.cursor().shape(), c.shape) << c.name;
        if (c.shape == Qt::BitmapCursor) {
            EXPECT_EQ(form.cursor().hotSpot(), c.hotSpot) << c.name;
            EXPECT_EQ(form.cursor().pixmap().size(), QSize(32, 32)) << c.name;
        }
        window.reset();
    }
}

TEST(PointerPicture, TakesTheHotSpotOfACursorAndTheCentreOfAnIcon) {
    testing::TempFolder folder;
    WritePicture(folder / "hand.cur", CursorBytes({3, 30}));
    WritePicture(folder / "drag.ico", IconBytes());
    EXPECT_EQ(LoadPointerPicture(FromNative(folder / "hand.cur")).hotSpot(), QPoint(3, 30));
    EXPECT_EQ(LoadPointerPicture(FromNative(folder / "drag.ico")).hotSpot(), QPoint(16, 16));
    WriteBytes(folder / "empty.ico", "");
    for (const char* name : {"empty.ico", "missing.ico"}) {
        try {
            LoadPointerPicture(FromNative(folder / name));
            ADD_FAILURE() << name << " loaded";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Invalid picture") << name;
        }
    }
}

}  // namespace
}  // namespace tolvanex
