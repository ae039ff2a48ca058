#include "qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "native_text.h"
#include "output_folders.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::ReadBytes;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::WriteBytes;

TEST(QtDialogs, ACarriageReturnBreaksTheLine) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"one line", "one line"},
        {"description\r\nin X.Form1.Form_Load at line 100\r\rPlease email",
         "description\nin X.Form1.Form_Load at line 100\n\nPlease email"},
        {"a\nb", "a\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"\r", "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayText(c.text).toStdString(), c.shown) << c.text;
    }
}

// The message box that is open, or none.
QMessageBox* OpenBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Runs the check once a box is open, then lets the box end as the check leaves it.
void WhileABoxIsOpen(const std::function<void(QMessageBox&)>& check) {
    QTimer::singleShot(0, [check] {
        QMessageBox* box = OpenBox();
        ASSERT_NE(box, nullptr);
        check(*box);
    });
}

class OwnerWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        owner.setGeometry(QRect(QPoint(40, 30), QSize(536, 520)));
        button = new QPushButton(QStringLiteral("Clear List"), &owner);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    QWidget owner;
    QPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(OwnerWindow, AReportTakesAllInputButTheOwnerCanStillBeClosed) {
    QtDialogs dialogs;
    bool boxOpenAfterClose = true;
    WhileABoxIsOpen([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Application Error");
        EXPECT_EQ(box.text(), "Is a directory\nin X at line 108");
        // Nothing holds the window modal, so the window manager's close reaches it.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicks, 0);
        owner.close();
        QCoreApplication::processEvents();
        boxOpenAfterClose = box.isVisible();
    });
    EXPECT_FALSE(
        dialogs.ErrorReport(&owner, QStringLiteral("Is a directory\r\nin X at line 108"), true));
    EXPECT_FALSE(boxOpenAfterClose);
    EXPECT_EQ(OpenBox(), nullptr);
    // Once the report is closed the input reaches the window again.
    owner.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(OwnerWindow, TheReportsOkClosesItAndTheWindowStaysOpen) {
    QtDialogs dialogs;
    WhileABoxIsOpen([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_FALSE(dialogs.ErrorReport(&owner, QStringLiteral("Permission denied"), true));
    EXPECT_TRUE(owner.isVisible());
}

// During a run the report offers to stop it; Escape keeps the meaning of OK. Outside a run
// it has OK alone.
TEST_F(OwnerWindow, TheReportsStopButtonAsksToEndTheRun) {
    QtDialogs dialogs;
    std::vector<QString> captions;
    const auto noteCaptions = [&captions](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            captions.push_back(button->text());
        }
    };
    WhileABoxIsOpen([&](QMessageBox& box) {
        noteCaptions(box);
        box.findChild<QPushButton*>(QStringLiteral("StopConverting"))->click();
    });
    EXPECT_TRUE(dialogs.ErrorReport(&owner, QStringLiteral("Path not found"), true));
    WhileABoxIsOpen([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_FALSE(dialogs.ErrorReport(&owner, QStringLiteral("Path not found"), true));
    WhileABoxIsOpen([&](QMessageBox& box) {
        noteCaptions(box);
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(dialogs.ErrorReport(&owner, QStringLiteral("Path not found"), false));
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<QString>{"OK", "OK", "Stop converting"}));
}

TEST_F(OwnerWindow, EveryBoxOpensCentredOverItsOwner) {
    QtDialogs dialogs;
    const auto expectCentred = [this](QMessageBox& box) {
        const QPoint offset = box.geometry().center() - owner.geometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
        box.done(QMessageBox::Ok);
    };
    WhileABoxIsOpen(expectCentred);
    dialogs.Message(&owner, QStringLiteral("Tolvanex"), QStringLiteral("Done."));
    WhileABoxIsOpen(expectCentred);
    dialogs.Question(&owner, QStringLiteral("Tolvanex"), QStringLiteral("Open it?"));
    WhileABoxIsOpen(expectCentred);
    dialogs.ErrorReport(&owner, QStringLiteral("Path not found"), true);
}

// The folder is opened by xdg-open, whose exit status tells whether a program took it.
TEST(OpenFolder, TrustsTheExitStatusOfXdgOpen) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "bin");
    const ScopedEnvironment path("PATH", folder / "bin");
    QtDialogs dialogs;
    EXPECT_FALSE(dialogs.OpenFolder(FromNative(folder.Path()))) << "no xdg-open";
    for (const auto& [status, opened] : {std::pair{0, true}, std::pair{3, false}}) {
        WriteBytes(folder / "bin/xdg-open", "#!/bin/sh\n[ \"$1\" = \"" + folder.Path() +
                                                "\" ] && echo \"$1\" > \"" + folder / "asked" +
                                                "\"\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(folder / "bin/xdg-open", std::filesystem::perms::owner_all);
        EXPECT_EQ(dialogs.OpenFolder(FromNative(folder.Path())), opened) << status;
        EXPECT_EQ(ReadBytes(folder / "asked"), folder.Path() + "\n");
        std::filesystem::remove(folder / "asked");
    }
}

TEST(OutputFolders, TheDesktopWhenItExistsElseHome) {
    TempFolder folder;
    const ScopedEnvironment home("HOME", folder / "home");
    const ScopedEnvironment config("XDG_CONFIG_HOME", folder / "config");
    std::filesystem::create_directories(folder / "home");
    EXPECT_EQ(DefaultOutputFolder(), folder / "home/");
    std::filesystem::create_directories(folder / "home/Desktop");
    EXPECT_EQ(DefaultOutputFolder(), folder / "home/Desktop/");
}

TEST(OutputFolders, BrowsersStartInTheLastFolderElseHome) {
    TempFolder folder;
    const ScopedEnvironment home("HOME", folder / "home");
    std::filesystem::create_directories(folder / "home");
    std::filesystem::create_directories(folder / "last");
    struct Case {
        std::string last;
        std::string start;
    };
    const Case cases[] = {
        {folder / "last", folder / "last"},
        {"", folder / "home"},
        {folder / "gone", folder / "home"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToNative(BrowseStartFolder(FromNative(c.last))), c.start) << c.last;
    }
}

}  // namespace
}  // namespace tolvanex
