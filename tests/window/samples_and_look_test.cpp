#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "codepage.h"
#include "scoped_button_face.h"
#include "settings_store.h"
#include "text_codec.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::kReportTail;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WindowTest;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

const std::string kQuestion =
    "question Tolvanex: Would you like this software to open the folder where these sample "
    "files are stored (so that you can view them before working with them)?";

// What the settings file holds for scrambled bytes: one code-page character per byte.
std::string StoredForm(const std::string& bytes) {
    return QString::fromStdU16String(DecodeAnsi(bytes)).toStdString();
}

class SamplesTest : public WindowTest {
  protected:
    std::string Sample(const std::string& name) const {
        return folder / ("program/Samples/" + name);
    }
    void AddSamples(std::initializer_list<const char*> names) const {
        for (const char* name : names) {
            WriteBytes(Sample(name), "BEGIN:VCARD\r\nFN:Sample\r\nEND:VCARD\r\n");
        }
    }
    // The record of the samples a.vcf, B.vcf and c.vcf, in listing order.
    std::string ThreeSamplesRecord() const {
        return StoredForm(EncodeText(
            Sample("a.vcf") + "|" + Sample("B.vcf") + "|" + Sample("c.vcf"), "tamarind", nullptr));
    }
};

TEST_F(SamplesTest, TheFirstStartRecordsTheSamplesAndLaterStartsLeaveTheRecord) {
    AddSamples({"c.vcf", "a.vcf", "B.vcf"});
    Open();
    EXPECT_EQ(Stored("Snapshot"), ThreeSamplesRecord());
    EXPECT_EQ(Stored("SampleListKey"), std::nullopt);

    window.reset();
    AddSamples({"d.vcf"});
    fs::remove(Sample("a.vcf"));
    Open();
    EXPECT_EQ(Stored("Snapshot"), ThreeSamplesRecord());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SamplesTest, TheButtonAddsTheSamplesNotYetListedAndOffersTheirFolder) {
    AddSamples({"c.vcf", "a.vcf", "B.vcf"});
    Open();
    AddRows({Sample("B.vcf")});
    dialogs.answerYes = true;
    // No file manager: a plain message names the folder.
    dialogs.folderOpens = false;
    Click("PushButton3");
    EXPECT_EQ(Rows(), (Lines{Sample("B.vcf"), Sample("a.vcf"), Sample("c.vcf")}));
    EXPECT_EQ(dialogs.shown, (Lines{kQuestion, "open folder " + folder / "program/Samples/",
                                    "message Tolvanex: No program could open the folder " +
                                        folder / "program/Samples."}));
}

TEST_F(SamplesTest, AFailingLoadShowsTheButtonsErrorReport) {
    // A record that an empty key cannot decode.
    Store({{"Snapshot", "x"}, {"SampleListKey", ""}});
    Open();
    Click("PushButton3");
    EXPECT_EQ(dialogs.shown, Lines{"report Invalid procedure call or argument\r\nin "
                                   "Tolvanex2021/08/31.Form1.PushButton3_Click at line 100" +
                                   std::string(kReportTail)});
}

TEST(SettingsStore, EveryCodePageCharacterOfTheSampleListRoundTrips) {
    std::string everyByte;
    for (int code = 1; code <= 255; ++code) {
        everyByte.push_back(static_cast<char>(code));
    }
    const std::string stored = StoredForm(everyByte);
    TempFolder folder;
    const QString path = FromNative(folder / "Kelvarin.conf");
    {
        SettingsStore settings(path);
        settings.Write("Snapshot", stored);
    }
    SettingsStore settings(path);
    EXPECT_EQ(settings.Read("Snapshot", "default"), stored);
    // Defaults are UTF-8 too.
    const std::string fallback = "d\u00E9faut";
    EXPECT_EQ(settings.Read("Missing", fallback), fallback);
}

class LookTest : public WindowTest {};

TEST_F(LookTest, TheSkinBesideTheProgramColoursTheWindowAndDressesTheApplication) {
    const QColor face(0xD4, 0xD0, 0xC8);
    const testing::ScopedButtonFace scheme(face);
    const std::string skin = ReadBytes(TOLVANEX_TEST_SKIN);
    struct Case {
        const char* what;
        std::function<void()> lay;
        QColor background;
        std::string styleSheet;
        QColor textBox;
    };
    const Case cases[] = {
        {"no skin", [] {}, Qt::white, "", Qt::white},
        {"a folder named like the skin file",
         [this] { fs::create_directories(folder / "program/x/o.cjs"); }, Qt::white, "", Qt::white},
        {"the test skin", [&] { WriteBytes(folder / "program/x/o.cjs", skin); }, face, skin,
         QColor(0x20, 0x40, 0x60)},
    };
    for (const Case& c : cases) {
        window.reset();
        fs::remove_all(folder / "program");
        qApp->setStyleSheet(QString());
        c.lay();
        Open();
        const std::string background = c.background.name().toStdString();
        EXPECT_EQ(window->palette().color(QPalette::Window).name().toStdString(), background)
            << c.what;
        for (const char* name :
             {"Frame2", "Frame5", "Frame6", "Option1", "Option2", "Option3", "Option4"}) {
            EXPECT_EQ(Find(name)->palette().color(QPalette::Window).name().toStdString(),
                      background)
                << c.what << " " << name;
        }
        // The skin gives the text box its own colour, checked on the screen below.
        for (const char* name : {"PushButton2", "ListView1", "ProgressBar1"}) {
            EXPECT_EQ(Find(name)->palette().color(QPalette::Window), Qt::white)
                << c.what << " " << name;
        }
        EXPECT_EQ(qApp->styleSheet().toStdString(), c.styleSheet) << c.what;
        // Emptied, the box shows its background in the middle.
        Find<QLineEdit>("Text1")->clear();
        const QImage textBox = Find("Text1")->grab().toImage();
        EXPECT_EQ(textBox.pixelColor(textBox.width() / 2, textBox.height() / 2).name(),
                  c.textBox.name())
            << c.what;
        EXPECT_TRUE(dialogs.shown.empty()) << c.what;
    }
}

}  // namespace
}  // namespace tolvanex
