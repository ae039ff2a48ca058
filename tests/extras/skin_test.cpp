/*
 * Tests ApplySkin and the Qt style-sheet skin SkinFramework1. SkinWindow builds a form laid out
 * like the main window. RecordingSkin stands in for SkinControl, logging each call and optionally
 * throwing. ApplySkin is expected to do nothing unless x/o.cjs under the program folder is a
 * regular file. When it is, ApplySkin first paints the window, its frames, option buttons, check
 * box and label in the button face colour, then makes its skin calls in a fixed order.
 * ApplySkinTest creates the application, sets the button face colour for the test and provides a
 * temporary program folder. The SkinFramework1 tests set qApp's style sheet, which is shared
 * across cases, so each case resets it first.
 */
#include "skin.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "error_trap.h"
#include "qt_application.h"
#include "scoped_button_face.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::Application;
using testing::TempFolder;
using testing::WriteBytes;
using Texts = std::vector<std::string>;

// The form starts white, so any change to the button face grey is visible both in palettes and in
// grabbed pixels.
const QColor kDesignColour(Qt::white);
const QColor kButtonFace(0xD4, 0xD0, 0xC8);
// The same rule colours Text1's background #204060, which the last ApplySkin test reads back.
const char kSkinText[] = "QLineEdit { background-color: #204060; }\n";

std::string Name(const QColor& colour) {
    return colour.name().toStdString();
}

std::string BackgroundOf(const QWidget& widget) {
    return Name(widget.palette().color(QPalette::Window));
}

// A window built the way the main window is: white, with two frames of option buttons, a
// plain frame, a check box and a label, and the controls that keep their colours.
class SkinWindow {
  public:
    // A Window colour plus auto-fill makes the white actually painted, so the grabbed images below
    // show it.
    SkinWindow() {
        window.setObjectName("Form1");
        window.resize(400, 300);
        QPalette white = window.palette();
        white.setColor(QPalette::Window, kDesignColour);
        window.setPalette(white);
        window.setAutoFillBackground(true);

        auto* frame2 = Add<QGroupBox>("Frame2", &window, {10, 10, 180, 90});
        Add<QRadioButton>("Option1", frame2, {10, 20, 160, 25});
        Add<QRadioButton>("Option2", frame2, {10, 50, 160, 25});
        auto* frame5 = Add<QGroupBox>("Frame5", &window, {200, 10, 180, 90});
        Add<QRadioButton>("Option3", frame5, {10, 20, 160, 25});
        Add<QRadioButton>("Option4", frame5, {10, 50, 160, 25});
        auto* frame6 = Add<QFrame>("Frame6", &window, {10, 110, 180, 60});
        Add<QCheckBox>("Check1", frame6, {5, 5, 160, 25});
        Add<QLabel>("Label1", &window, {200, 110, 180, 25})->setText("Output folder");
        Add<QPushButton>("PushButton2", &window, {200, 140, 180, 30})->setText("Start Converting");
        Add<QLineEdit>("Text1", &window, {10, 180, 370, 25});
        Add<QListView>("ListView1", &window, {10, 210, 370, 50});
        Add<QProgressBar>("ProgressBar1", &window, {10, 265, 370, 25})->setValue(40);
    }

    // Searches the whole child tree by object name, so controls inside frames are found too.
    QWidget& Control(const char* name) { return *window.findChild<QWidget*>(name); }

    QWidget window;

  private:
    template <typename Widget>
    Widget* Add(const char* name, QWidget* parent, QRect geometry) {
        // Each control has a parent, so Qt deletes it along with the window.
        auto* widget = new Widget(parent);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        return widget;
    }
};

// Controls ApplySkin must switch to the button face colour with auto-fill turned on.
const char* const kButtonColoured[] = {"Frame2",  "Option1", "Option2", "Frame5", "Option3",
                                       "Option4", "Frame6",  "Check1",  "Label1"};
// Controls whose palette, pixels and auto-fill must come through ApplySkin unchanged.
const char* const kLeftAlone[] = {"PushButton2", "Text1", "ListView1", "ProgressBar1"};

// Records the calls; the named call fails. Notes the window's background at the first call.
class RecordingSkin : public SkinControl {
  public:
    RecordingSkin(const QWidget& window, std::string failingCall = "")
        : window_(window), failingCall_(std::move(failingCall)) {}

    void LoadSkin(const std::string& skinPath, const std::string& overrideRules) override {
        // LoadSkin is the first call, so this captures the window's colour before any skin work
        // and shows whether colouring came first.
        backgroundAtFirstCall = BackgroundOf(window_);
        Record("LoadSkin " + skinPath + " [" + overrideRules + "]");
    }
    std::int32_t ApplyOptions() const override {
        Record("ApplyOptions");
        // Returning 6 shows how ApplySkin sets the options: it turns on bit 1 and keeps the rest,
        // so 6 becomes 7.
        return 6;
    }
    void SetApplyOptions(std::int32_t options) override {
        Record("SetApplyOptions " + std::to_string(options));
    }
    void SetSkinNewWindows(bool on) override {
        Record(std::string("SetSkinNewWindows ") + (on ? "true" : "false"));
    }
    void SetKeepOwnStyleSheets(bool on) override {
        Record(std::string("SetKeepOwnStyleSheets ") + (on ? "true" : "false"));
    }
    void ApplyToWindow(QWidget& window) override {
        Record("ApplyToWindow " + window.objectName().toStdString());
    }

    // Mutable because ApplyOptions is const but still records.
    mutable Texts calls;
    std::string backgroundAtFirstCall;

  private:
    void Record(const std::string& call) const {
        calls.push_back(call);
        // An empty prefix would match every call, so the emptiness check keeps the default, no
        // failing call, from throwing.
        if (call.rfind(failingCall_, 0) == 0 && !failingCall_.empty()) {
            throw Failure("Skin refused");
        }
    }

    const QWidget& window_;
    std::string failingCall_;
};

class ApplySkinTest : public ::testing::Test {
  protected:
    ApplySkinTest() { Application(); }

    // The button face colour is fixed to kButtonFace for each test, so the expected grey does not
    // depend on the platform.
    testing::ScopedButtonFace face_{kButtonFace};
    TempFolder program_;
};

TEST_F(ApplySkinTest, WithoutAPlainSkinFileNothingChangesAndTheSkinIsNotCalled) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> lay;
    };
    // None of these is a regular file at x/o.cjs: a missing folder, an empty folder, a directory,
    // a FIFO and a symlink to nothing.
    const Case cases[] = {
        {"no folder x", [](const TempFolder&) {}},
        {"empty folder x", [](const TempFolder& f) { fs::create_directories(f / "x"); }},
        {"a folder named o.cjs",
         [](const TempFolder& f) { fs::create_directories(f / "x/o.cjs"); }},
        {"a pipe named o.cjs",
         [](const TempFolder& f) {
             fs::create_directories(f / "x");
             ::mkfifo((f / "x/o.cjs").c_str(), 0644);
         }},
        {"a link to nowhere",
         [](const TempFolder& f) {
             fs::create_directories(f / "x");
             fs::create_symlink(f / "missing", f / "x/o.cjs");
         }},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so one case's layout cannot leak into another.
        const TempFolder program;
        c.lay(program);
        SkinWindow form;
        // Every control's palette and auto-fill are noted beforehand, to show ApplySkin changed
        // none of them.
        std::map<const QWidget*, std::pair<QPalette, bool>> before;
        for (const QWidget* widget : form.window.findChildren<QWidget*>()) {
            before[widget] = {widget->palette(), widget->autoFillBackground()};
        }
        RecordingSkin skin(form.window);
        ApplySkin(form.window, program.Path(), skin);
        EXPECT_TRUE(skin.calls.empty()) << c.what;
        EXPECT_EQ(BackgroundOf(form.window), Name(kDesignColour)) << c.what;
        for (QWidget* widget : form.window.findChildren<QWidget*>()) {
            const auto& [palette, autoFill] = before[widget];
            EXPECT_TRUE(widget->palette() == palette)
                << c.what << " " << widget->objectName().toStdString();
            EXPECT_EQ(widget->autoFillBackground(), autoFill) << c.what;
        }
    }
}

TEST_F(ApplySkinTest, ColoursTheWindowFirstThenMakesTheFiveCallsInOrder) {
    WriteBytes(program_ / "x/o.cjs", kSkinText);
    SkinWindow form;
    RecordingSkin skin(form.window);
    ApplySkin(form.window, program_.Path(), skin);
    // LoadSkin receives the full skin path with empty override rules, shown in brackets.
    // ApplyToWindow receives the form, named "Form1".
    EXPECT_EQ(skin.calls, (Texts{"LoadSkin " + program_.Path() + "/x/o.cjs []", "ApplyOptions",
                                 "SetApplyOptions 7", "SetSkinNewWindows true",
                                 "SetKeepOwnStyleSheets true", "ApplyToWindow Form1"}));
    // The window was already grey when LoadSkin ran.
    EXPECT_EQ(skin.backgroundAtFirstCall, Name(kButtonFace));
}

TEST_F(ApplySkinTest, FramesOptionsAndLabelsTakeTheButtonColourAndTheRestKeepsItsLook) {
    WriteBytes(program_ / "x/o.cjs", kSkinText);
    SkinWindow form;
    std::map<std::string, std::pair<QPalette, QImage>> leftAlone;
    for (const char* name : kLeftAlone) {
        QWidget& control = form.Control(name);
        // Both the palette and a grabbed image are kept, so a change by either route would be
        // caught.
        leftAlone[name] = {control.palette(), control.grab().toImage()};
    }
    // Empty spots of the window, the plain frame and the label. (Fusion tints the inside of a
    // group box, so none is taken there.)
    const QPoint spots[] = {{395, 295}, {100, 160}, {370, 120}};
    const QImage before = form.window.grab().toImage();
    for (const QPoint& spot : spots) {
        EXPECT_EQ(Name(before.pixelColor(spot)), Name(kDesignColour));
    }

    RecordingSkin skin(form.window);
    ApplySkin(form.window, program_.Path(), skin);

    EXPECT_EQ(BackgroundOf(form.window), Name(kButtonFace));
    for (const char* name : kButtonColoured) {
        EXPECT_EQ(BackgroundOf(form.Control(name)), Name(kButtonFace)) << name;
        EXPECT_TRUE(form.Control(name).autoFillBackground()) << name;
    }
    const QImage after = form.window.grab().toImage();
    for (const QPoint& spot : spots) {
        EXPECT_EQ(Name(after.pixelColor(spot)), Name(kButtonFace));
    }
    // An option button fills itself: inside the tinted frame it shows the colour unmixed.
    EXPECT_EQ(Name(after.pixelColor(150, 42)), Name(kButtonFace));
    for (const char* name : kLeftAlone) {
        QWidget& control = form.Control(name);
        EXPECT_TRUE(control.palette() == leftAlone[name].first) << name;
        // An identical grab shows the skin's style sheet and the recolouring left these controls'
        // drawing unchanged.
        EXPECT_TRUE(control.grab().toImage() == leftAlone[name].second) << name;
        EXPECT_FALSE(control.autoFillBackground()) << name;
    }
}

TEST_F(ApplySkinTest, AFailingCallEndsTheCallsAndTheColoursStay) {
    WriteBytes(program_ / "x/o.cjs", kSkinText);
    SkinWindow form;
    // SetSkinNewWindows is the fourth call, so the expected log has four entries ending with it.
    RecordingSkin skin(form.window, "SetSkinNewWindows");
    EXPECT_THROW(ApplySkin(form.window, program_.Path(), skin), Failure);
    EXPECT_EQ(skin.calls.back(), "SetSkinNewWindows true");
    EXPECT_EQ(skin.calls.size(), 4u);
    // The colours applied before the first skin call stay after the throw, with nothing rolled
    // back.
    EXPECT_EQ(BackgroundOf(form.window), Name(kButtonFace));
    EXPECT_EQ(BackgroundOf(form.Control("Option4")), Name(kButtonFace));
}

TEST_F(ApplySkinTest, TheSkinFrameworkDressesTheWholeApplicationInTheSkinFile) {
    SkinWindow form;
    SkinFramework1 skin;
    // TOLVANEX_TEST_DATA is a string macro from the build, joined to the literal at compile time.
    ApplySkin(form.window, TOLVANEX_TEST_DATA "/skinned", skin);
    // With the real framework the application's style sheet becomes exactly the skin file's text.
    EXPECT_EQ(qApp->styleSheet().toStdString(),
              testing::ReadBytes(TOLVANEX_TEST_DATA "/skinned/x/o.cjs"));
    const QImage textBox = form.Control("Text1").grab().toImage();
    EXPECT_EQ(Name(textBox.pixelColor(textBox.width() / 2, textBox.height() / 2)), "#204060");
}

TEST(SkinFramework1, PutsTheSkinWhereItsSwitchesSay) {
    Application();
    const testing::ScopedButtonFace face(kButtonFace);
    const TempFolder folder;
    WriteBytes(folder / "skin.qss", "QLabel { color: #102030; }");
    const QString skin = "QLabel { color: #102030; }";
    const QString extra = "QLineEdit { color: #405060; }";
    const QString windowOwn = "QCheckBox { color: #708090; }";
    const QString applicationOwn = "QToolTip { color: #a0b0c0; }";
    struct Case {
        const char* what;
        std::int32_t options;
        bool newWindows;
        bool keepOwn;
        QString overrideRules;
        QString window;
        QString application;
    };
    // Bit 1 of the options switches skinning on; with it off, neither sheet changes.
    // SetSkinNewWindows picks the application sheet over the window's. Keeping puts the current
    // sheet, a newline, then the skin. Override rules follow the skin after a newline.
    const Case cases[] = {
        {"option bit off", 6, true, true, "", windowOwn, applicationOwn},
        {"window, replacing", 1, false, false, "", skin, applicationOwn},
        {"window, keeping", 1, false, true, "", windowOwn + '\n' + skin, applicationOwn},
        {"application, replacing", 1, true, false, "", windowOwn, skin},
        {"application, keeping", 1, true, true, "", windowOwn, applicationOwn + '\n' + skin},
        {"override rules", 1, false, false, extra, skin + '\n' + extra, applicationOwn},
    };
    for (const Case& c : cases) {
        QWidget window;
        // The window and the application both start each case with their own distinct sheets, so a
        // replace and a keep give different results.
        window.setStyleSheet(windowOwn);
        qApp->setStyleSheet(applicationOwn);
        SkinFramework1 framework;
        framework.LoadSkin(folder / "skin.qss", c.overrideRules.toStdString());
        framework.SetApplyOptions(c.options);
        framework.SetSkinNewWindows(c.newWindows);
        framework.SetKeepOwnStyleSheets(c.keepOwn);
        framework.ApplyToWindow(window);
        EXPECT_EQ(window.styleSheet().toStdString(), c.window.toStdString()) << c.what;
        EXPECT_EQ(qApp->styleSheet().toStdString(), c.application.toStdString()) << c.what;
    }
}

TEST(SkinFramework1, FailsOnASkinFileItCannotRead) {
    const TempFolder folder;
    SkinFramework1 framework;
    try {
        framework.LoadSkin(folder / "missing.cjs", "");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        // For an unreadable file, Failure's message is expected to be the system's text for a
        // missing file, with no path added.
        EXPECT_STREQ(failure.what(), "No such file or directory");
    }
}

}  // namespace
}  // namespace tolvanex
