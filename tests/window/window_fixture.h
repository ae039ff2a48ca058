#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "form1.h"
#include "native_text.h"
#include "scripted_dialogs.h"
#include "settings_store.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex::testing {

inline constexpr char kReportTail[] =
    "\r\rPlease email screenshot of this message to support@tolvanex.example";

// A main window on the offscreen platform with its own settings file, program folder and
// home folder (whose desktop HOME/Desktop exists), and scripted dialogs.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() { std::filesystem::create_directories(Desktop()); }

    std::string Desktop() const { return folder / "home/Desktop/"; }
    QString SettingsPath() const { return FromNative(folder / "Kelvarin.conf"); }
    QString ProgramFolder() const { return FromNative(folder / "program"); }

    // Writes settings before the window opens, as an earlier run would have left them.
    void Store(const std::map<QString, QString>& values) const {
        SettingsStore store(SettingsPath());
        for (const auto& [key, value] : values) {
            store.Write(key.toStdString(), value.toStdString());
        }
    }

    // What the settings file holds under the key, read as another program run would.
    std::optional<std::string> Stored(const char* key) const {
        QSettings file(SettingsPath(), QSettings::IniFormat);
        const QVariant value = file.value(QStringLiteral("Tolvanex/") + QLatin1String(key));
        if (!value.isValid()) {
            return std::nullopt;
        }
        return value.toString().toStdString();
    }

    Form1& Open() { return Open(SettingsPath()); }
    Form1& Open(const QString& settingsPath) {
        settings = std::make_unique<SettingsStore>(settingsPath);
        window = std::make_unique<Form1>(dialogs, *settings, ProgramFolder());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    template <typename Control = QWidget>
    Control* Find(const char* name) const {
        auto* control = window->findChild<Control*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Chooses the entry of Combo1 with this text, as a click on it in the open list does.
    void Choose(const char* text) const {
        auto* combo = Find<QComboBox>("Combo1");
        const int entry = combo->findText(QString::fromUtf8(text));
        ASSERT_GE(entry, 0) << text;
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
    }
    void Click(const char* name) const {
        QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton);
    }

    void AddRows(std::initializer_list<std::string> paths) const {
        for (const std::string& path : paths) {
            window->FileList().Add(path);
        }
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (std::size_t row = 1; row <= window->FileList().Count(); ++row) {
            rows.push_back(window->FileList().PathAt(row));
        }
        return rows;
    }

    TempFolder folder;
    ScopedEnvironment home{"HOME", folder / "home"};
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", folder / "config"};
    ScriptedDialogs dialogs;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Form1> window;
};

}  // namespace tolvanex::testing
