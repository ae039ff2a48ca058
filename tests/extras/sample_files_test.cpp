/*
 * Checks how the list of sample files is recorded once at startup and later used by the samples
 * button. SampleRig pairs a temporary program folder with a MemoryStore and a VectorRows list.
 * Start runs RecordSampleFilesAtStartup against that store, and PressButton runs LoadSampleFiles
 * with hooks that log each add, question, folder opening and message as event text. The tests
 * compare the stored "Snapshot" text, turned back into bytes by StoredBytes, with EncodeText of
 * the expected list, and compare the event log with the expected order. Every test or case builds
 * its own rig, so no folder or store is shared.
 */
#include "sample_files.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "codepage.h"
#include "error_trap.h"
#include "memory_store.h"
#include "temp_folder.h"
#include "text_codec.h"

namespace tolvanex {
namespace {

namespace fs = std::filesystem;
using testing::MemoryStore;
using testing::TempFolder;
using testing::WriteBytes;
using Texts = std::vector<std::string>;

// The event the question hook logs; each button press below logs it exactly once, after any adds
// and before any folder opening.
const std::string kAsk = std::string("ask ") + kOpenSamplesQuestion;

// The scrambled bytes a stored text stands for: one code-page character per byte.
std::string StoredBytes(const std::string& stored) {
    // Reverses the storage step: UTF-8 text becomes UTF-16 and EncodeAnsi maps each character back
    // to one code-page byte, so the result compares byte for byte with EncodeText's output.
    return EncodeAnsi(
        QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())).toStdU16String());
}

// A program folder with its settings, and the button's side of the window: the file list
// and a scripted answer to the question. Events are "add PATH", "ask QUESTION",
// "open FOLDER" and "say MESSAGE".
struct SampleRig {
    // Gives the same full path form that appears in the stored list and in "add" events.
    std::string Sample(const std::string& name) const { return program / ("Samples/" + name); }

    void AddSamples(const Texts& names) const {
        for (const std::string& name : names) {
            // Every sample is the same minimal vCard; these tests check only names and paths,
            // never contents.
            WriteBytes(Sample(name), "BEGIN:VCARD\r\nEND:VCARD\r\n");
        }
    }

    // The yield callback is handed through unchanged, so a test can count how often recording
    // yields.
    void Start(const std::function<void()>& yield = nullptr) {
        RecordSampleFilesAtStartup(program.Path(), store, yield);
    }

    // The add hook also puts the path into rows, so a later press sees what earlier presses added.
    void PressButton(bool answerYes = false) {
        SampleLoadHooks hooks;
        hooks.add = [this](const std::string& path) {
            rows.Add(path);
            events.push_back("add " + path);
        };
        hooks.askYesNo = [this, answerYes](const std::string& question) {
            events.push_back("ask " + question);
            return answerYes;
        };
        hooks.openFolder = [this](const std::string& folder) {
            events.push_back("open " + folder);
            return folderOpens;
        };
        hooks.message = [this](const std::string& text) { events.push_back("say " + text); };
        // Each hook either records an event or returns a scripted answer: askYesNo returns
        // answerYes and openFolder returns folderOpens.
        LoadSampleFiles(rows, store, program.Path(), hooks);
    }

    // Whether a program is there to show the folder.
    bool folderOpens = true;

    TempFolder program;
    MemoryStore store;
    VectorRows rows;
    Texts events;
};

TEST(SampleFiles, FirstStartStoresTheScrambledListAndLaterStartsLeaveIt) {
    SampleRig rig;
    rig.AddSamples({"c.vcf", "a.vcf", "B.vcf", ".hidden"});
    fs::create_directories(rig.program / "Samples/folder");
    // Listing skips the subfolder, keeps the hidden file and sorts without regard to letter case:
    // ".hidden", "a.vcf", "B.vcf", "c.vcf", although byte order would put "B.vcf" before "a.vcf".
    // The paths are joined with "|".
    const std::string list = rig.Sample(".hidden") + "|" + rig.Sample("a.vcf") + "|" +
                             rig.Sample("B.vcf") + "|" + rig.Sample("c.vcf");
    EXPECT_EQ(SampleListText(rig.program.Path()), list);

    int yields = 0;
    // No SampleListKey is set, so the stored text is expected to match scrambling with "tamarind".
    rig.Start([&yields] { ++yields; });
    ASSERT_EQ(rig.store.writes.size(), 1u);
    const std::string stored = rig.store.texts.at("Snapshot");
    EXPECT_EQ(StoredBytes(stored), EncodeText(list, "tamarind", nullptr));
    // Recording yields once per byte of the list text; a list of N bytes gives N calls.
    EXPECT_EQ(yields, static_cast<int>(list.size()));

    // Once a non-empty Snapshot exists, a later start neither rewrites it nor picks up the new
    // file.
    rig.AddSamples({"d.vcf"});
    rig.Start();
    EXPECT_EQ(rig.store.writes.size(), 1u);
    EXPECT_EQ(rig.store.texts.at("Snapshot"), stored);
}

TEST(SampleFiles, FirstStartWithoutSamplesStoresEmptyAndTheNextStartListsAgain) {
    SampleRig rig;
    rig.Start();
    // With no Samples folder, the first start still writes an empty Snapshot.
    EXPECT_EQ(rig.store.writes, Texts{"Snapshot="});

    fs::create_directories(rig.program / "Samples");
    // An empty stored list does not count as recorded, so each start writes again, including one
    // with an empty Samples folder.
    rig.Start();
    EXPECT_EQ(rig.store.writes, (Texts{"Snapshot=", "Snapshot="}));

    rig.AddSamples({"a.vcf"});
    rig.Start();
    // The third start finds a sample and writes a real list, so there are three writes in all.
    ASSERT_EQ(rig.store.writes.size(), 3u);
    EXPECT_EQ(StoredBytes(rig.store.texts.at("Snapshot")),
              EncodeText(rig.Sample("a.vcf"), "tamarind", nullptr));
}

TEST(SampleFiles, TheStoredTextHoldsOneCodePageCharacterPerScrambledByte) {
    // With the key byte 1 every byte moves up by one ("/" becomes "0", "|" becomes "}") and
    // ASCII stays ASCII, so the stored text can be spelled out here.
    SampleRig ascii;
    ascii.store.texts["SampleListKey"] = "\x01";
    ascii.AddSamples({"a.vcf", "b.vcf"});
    ascii.Start();
    std::string shifted = ascii.Sample("a.vcf") + "|" + ascii.Sample("b.vcf");
    // Builds the expected stored text by raising every character of the joined paths by one.
    for (char& c : shifted) {
        ++c;
    }
    EXPECT_EQ(ascii.store.texts.at("Snapshot"), shifted);

    // Bytes from 0x80 on are stored as their Windows-1252 characters in UTF-8, so the
    // settings file holds valid UTF-8 whatever the bytes are. With the key "Q", "/" becomes
    // 0x80, the euro sign, and "S" becomes 0xA4, the currency sign.
    SampleRig high;
    high.store.texts["SampleListKey"] = "Q";
    high.AddSamples({"S"});
    high.Start();
    const std::string stored = high.store.texts.at("Snapshot");
    EXPECT_EQ(stored.substr(0, 3), "\xE2\x82\xAC");
    // The path ends in "/S": the euro sign's three UTF-8 bytes followed by the currency sign's
    // two.
    EXPECT_EQ(stored.substr(stored.size() - 5), "\xE2\x82\xAC\xC2\xA4");
    EXPECT_EQ(StoredBytes(stored), EncodeText(high.Sample("S"), "Q", nullptr));
}

TEST(SampleFiles, TheButtonAddsTheRecordedSamplesOnceAndAsksEveryTime) {
    SampleRig rig;
    rig.AddSamples({"b.vcf", "a.vcf", "c.vcf"});
    rig.Start();

    rig.PressButton();
    // The files were made as b, a, c, but they are added in sorted order, then the question
    // follows.
    EXPECT_EQ(rig.events, (Texts{"add " + rig.Sample("a.vcf"), "add " + rig.Sample("b.vcf"),
                                 "add " + rig.Sample("c.vcf"), kAsk}));

    rig.events.clear();
    // All recorded paths are already rows, so the second press only asks, and the row count stays
    // three.
    rig.PressButton();
    EXPECT_EQ(rig.events, Texts{kAsk});
    EXPECT_EQ(rig.rows.Count(), 3u);
}

TEST(SampleFiles, ARowWithTheExactPathKeepsItsSampleOut) {
    SampleRig rig;
    rig.AddSamples({"a.vcf", "b.vcf", "c.vcf"});
    rig.Start();
    for (const std::string& row : {std::string("/elsewhere/x.vcf"), rig.Sample("b.vcf"),
                                   rig.Sample("A.VCF"), rig.Sample("c.vcf ")}) {
        rig.rows.Add(row);
    }

    rig.PressButton();
    EXPECT_EQ(rig.events,
              (Texts{"add " + rig.Sample("a.vcf"), "add " + rig.Sample("c.vcf"), kAsk}));
}

TEST(SampleFiles, DeletedSamplesAreSkippedAndLaterOnesNeverOffered) {
    SampleRig rig;
    rig.AddSamples({"a.vcf", "b.vcf", "c.vcf"});
    rig.Start();
    // b.vcf is removed after recording and is skipped. d.vcf appears after recording and is never
    // in the stored list.
    fs::remove(rig.Sample("b.vcf"));
    rig.AddSamples({"d.vcf"});

    rig.PressButton();
    EXPECT_EQ(rig.events,
              (Texts{"add " + rig.Sample("a.vcf"), "add " + rig.Sample("c.vcf"), kAsk}));
}

TEST(SampleFiles, YesOpensTheSamplesFolderAndNoDoesNot) {
    struct Case {
        bool withSamples;
        bool answerYes;
        bool folderOpens;
        Texts events;
    };
    const Case cases[] = {
        {true, true, true, {"add SAMPLE", kAsk, "open FOLDER"}},
        {true, false, true, {"add SAMPLE", kAsk}},
        // Nothing recorded and no folder: the question, and on Yes the folder, all the same.
        {false, true, true, {kAsk, "open FOLDER"}},
        {false, false, true, {kAsk}},
        // No file manager: a plain message names the folder.
        {true, true, false, {"add SAMPLE", kAsk, "open FOLDER", "say NO PROGRAM"}},
        {true, false, false, {"add SAMPLE", kAsk}},
    };
    for (const Case& c : cases) {
        SampleRig rig;
        rig.folderOpens = c.folderOpens;
        if (c.withSamples) {
            rig.AddSamples({"a.vcf"});
        }
        rig.Start();
        rig.PressButton(c.answerYes);
        Texts expected;
        for (const std::string& event : c.events) {
            // Replaces the placeholders with the rig's real paths. The "open" event keeps the
            // folder's trailing separator, while the message drops it.
            expected.push_back(event == "add SAMPLE"    ? "add " + rig.Sample("a.vcf")
                               : event == "open FOLDER" ? "open " + rig.program.Path() + "/Samples/"
                               : event == "say NO PROGRAM"
                                   ? "say No program could open the folder " + rig.program.Path() +
                                         "/Samples."
                                   : event);
        }
        EXPECT_EQ(rig.events, expected);
    }
}

// Scrambling reads SampleListKey from the store, and only Snapshot is ever written.
TEST(SampleFiles, TheKeySettingScramblesAndIsNeverWritten) {
    SampleRig rig;
    rig.AddSamples({"a.vcf"});
    rig.store.texts["SampleListKey"] = "zebra";
    rig.Start();
    EXPECT_EQ(StoredBytes(rig.store.texts.at("Snapshot")),
              EncodeText(rig.Sample("a.vcf"), "zebra", nullptr));

    // Read back with another key, the list names no file.
    rig.store.texts["SampleListKey"] = "tamarind";
    // Reading with a different key makes the stored list name no existing file, so nothing is
    // added; only the question remains.
    rig.PressButton();
    EXPECT_EQ(rig.events, Texts{kAsk});

    rig.store.texts["SampleListKey"] = "zebra";
    rig.events.clear();
    rig.PressButton();
    EXPECT_EQ(rig.events, (Texts{"add " + rig.Sample("a.vcf"), kAsk}));
    ASSERT_EQ(rig.store.writes.size(), 1u);
    // rfind from position 0 tests that the one write starts with "Snapshot=".
    EXPECT_EQ(rig.store.writes[0].rfind("Snapshot=", 0), 0u);
}

TEST(SampleFiles, AnEmptyKeySettingFailsBeforeAnythingIsStoredOrAsked) {
    SampleRig rig;
    rig.AddSamples({"a.vcf"});
    rig.Start();
    // The empty key is set after a successful first start, so the earlier write is the only one.
    rig.store.texts["SampleListKey"] = "";
    // The throwing call is RecordSampleFiles itself, not the startup wrapper. It must throw
    // Failure without writing.
    EXPECT_THROW(RecordSampleFiles(rig.program.Path(), rig.store, nullptr), Failure);
    EXPECT_EQ(rig.store.writes.size(), 1u);
    // The press throws before any hook runs, so no event is logged even though the question would
    // be answered Yes.
    EXPECT_THROW(rig.PressButton(true), Failure);
    EXPECT_TRUE(rig.events.empty());
}

TEST(SampleFiles, EveryHookButYieldMustBeSet) {
    SampleRig rig;
    SampleLoadHooks hooks;
    hooks.add = [](const std::string&) {};
    hooks.askYesNo = [](const std::string&) { return true; };
    hooks.openFolder = [](const std::string&) { return true; };
    // Only message is left unset. That alone must make LoadSampleFiles throw invalid_argument,
    // before any file is looked at.
    EXPECT_THROW(LoadSampleFiles(rig.rows, rig.store, rig.program.Path(), hooks),
                 std::invalid_argument);
}

TEST(NoFolderProgramText, NamesTheFolderWithoutItsTrailingSeparator) {
    EXPECT_EQ(NoFolderProgramText("/opt/tolvanex/Samples/"),
              "No program could open the folder /opt/tolvanex/Samples.");
    // A root folder keeps its only separator instead of becoming empty.
    EXPECT_EQ(NoFolderProgramText("/"), "No program could open the folder /.");
}

TEST(IsPathListed, ComparesWholeRowTextsWithLetterCase) {
    const VectorRows rows({"/data/a.vcf", "/data/B.vcf"});
    struct Case {
        const char* path;
        bool listed;
    };
    // Matching is whole-text and case-sensitive: a different case, a shorter text, a trailing
    // space or an empty path never matches.
    const Case cases[] = {
        {"/data/a.vcf", true}, {"/data/B.vcf", true},   {"/data/A.vcf", false},
        {"/data/a.vc", false}, {"/data/a.vcf ", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPathListed(rows, c.path), c.listed) << c.path;
    }
    EXPECT_FALSE(IsPathListed(VectorRows(), "/data/a.vcf"));
}

}  // namespace
}  // namespace tolvanex
