#include "settings_store.h"

#include <QString>

#include <gtest/gtest.h>

#include "error_trap.h"
#include "native_text.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::FailureOf;
using testing::ReadBytes;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::WriteBytes;

TEST(SettingsStore, WritesTheTextsUnderTheTolvanexSection) {
    TempFolder folder;
    SettingsStore store(FromNative(folder / "Kelvarin.conf"));
    store.Write("Option1", BooleanText(false).toStdString());
    store.Write("Text1", "/home/ann/Desktop/");
    EXPECT_EQ(ReadBytes(folder / "Kelvarin.conf"),
              "[Tolvanex]\nOption1=False\nText1=/home/ann/Desktop/\n");
}

// Each stored pair of options gives one mode and one output folder, as the window starts
// with them: the second member wins when both are selected, the first when neither is.
TEST(StoredOptions, GiveOneModeAndOneOutputFolder) {
    struct Case {
        const char* first;
        const char* second;
        ConversionMode mode;
        OutputFolder folder;
    };
    const Case cases[] = {
        {"True", "False", ConversionMode::Combined, OutputFolder::Chosen},
        {"False", "True", ConversionMode::PerFile, OutputFolder::BesideSource},
        {"True", "True", ConversionMode::PerFile, OutputFolder::BesideSource},
        {"False", "False", ConversionMode::Combined, OutputFolder::Chosen},
        {" 0", "-1 ", ConversionMode::PerFile, OutputFolder::BesideSource},
    };
    for (const Case& c : cases) {
        const bool first = ParseBoolean(QString::fromLatin1(c.first));
        const bool second = ParseBoolean(QString::fromLatin1(c.second));
        EXPECT_EQ(StoredConversionMode(first, second), c.mode) << c.first << " " << c.second;
        EXPECT_EQ(StoredOutputFolder(first, second), c.folder) << c.first << " " << c.second;
    }
}

TEST(SettingsStore, LivesInKelvarinConfInTheUsersConfigFolder) {
    TempFolder folder;
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", folder.Path());
    EXPECT_EQ(ToNative(SettingsStore::DefaultFilePath()), folder / "Kelvarin.conf");
}

TEST(SettingsStore, AnyTextRoundTrips) {
    QString everyCode;
    for (char16_t code = 1; code <= 255; ++code) {
        everyCode.append(QChar(code));
    }
    const QString texts[] = {
        everyCode,
        "a,b",
        "a, b",
        ",",
        "x;y",
        "\"quoted\"",
        "\"",
        "k=v",
        "@Invalid()",
        "@ByteArray(x)",
        " leading",
        "trailing ",
        "#not a comment",
        "[not a section]",
        "C:\\Data\\",
        QString(QChar(1)) + "1F",  // a control code followed by hex digits
        "Grüße, Ελένη, 日本",
        "",
    };
    TempFolder folder;
    const QString path = FromNative(folder / "Kelvarin.conf");
    {
        SettingsStore writer(path);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            writer.Write(std::to_string(i), texts[i].toStdString());
        }
    }
    const SettingsStore reader(path);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(reader.Read(std::to_string(i), "default"), texts[i].toStdString()) << i;
    }
}

TEST(SettingsStore, ReadsTheDefaultOnlyForAMissingKey) {
    TempFolder folder;
    // As a user might edit it: an unquoted comma, which QSettings would read as a list.
    WriteBytes(folder / "Kelvarin.conf", "[Tolvanex]\nText1=/data/a,b\nSnapshot=\n");
    const SettingsStore store(FromNative(folder / "Kelvarin.conf"));
    EXPECT_EQ(store.Read("Text1", "default"), "/data/a,b");
    EXPECT_EQ(store.Read("Snapshot", "default"), "");
    EXPECT_EQ(store.Read("Extension", "vcf"), "vcf");
}

TEST(SettingsStore, ReadsBooleansAsTrueFalseOrANumber) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {"True", true},   {"False", false}, {"TRUE", true}, {"false", false},
        {" True ", true}, {"1", true},      {"0", false},   {"-1", true},
        {"2.5", true},    {"0.0", false},   {"1e3", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseBoolean(c.text), c.value) << c.text;
    }
    for (const char* text : {"yes", "", "Truth", "1,5", "nan", "inf"}) {
        EXPECT_EQ(FailureOf([&] { ParseBoolean(text); }), "Type mismatch") << text;
    }
}

TEST(SettingsStore, AFileThatCannotBeWrittenIsAFailure) {
    TempFolder folder;
    WriteBytes(folder / "not-a-folder", "");
    SettingsStore store(FromNative(folder / "not-a-folder/Kelvarin.conf"));
    EXPECT_EQ(FailureOf([&] { store.Write("Option1", "True"); }), "Permission denied");
}

}  // namespace
}  // namespace tolvanex
