#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cerrno>
#include <functional>

#include "progress_bar.h"
#include "system_calls.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::kReportTail;
using testing::ReadBytes;
using testing::WindowTest;
using testing::WriteBytes;
using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

constexpr char kDone[] = "message Tolvanex: Done.";
constexpr char kMissingFolder[] =
    "message Tolvanex: Folder does not exist. Please select another folder.";

std::string Document(std::initializer_list<const char*> names) {
    std::string document = "<xml>\r\n";
    for (const char* name : names) {
        document.append("<contact>\r\n\t<FN>").append(name).append("</FN>\r\n</contact>\r\n");
    }
    return document + "</xml>\r\n";
}

// Every file below the folder with its bytes, by its path relative to the folder.
Files FilesIn(const std::string& folder) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] =
                ReadBytes(entry.path().string());
        }
    }
    return files;
}

class ConversionRunTest : public WindowTest {
  protected:
    // Cards, each holding its name, and an empty out/ folder.
    static Files Sources() {
        return {{"cards/a.vcf", "BEGIN:VCARD\nFN:A\nEND:VCARD\n"},
                {"cards/b.vcf", "FN:B\n"},
                {"cards/50%p.vcf", "FN:P\n"},
                {"other/c.vcf", "FN:C\n"}};
    }

    void SetUp() override {
        for (const auto& [path, bytes] : Sources()) {
            WriteBytes(folder / path, bytes);
        }
        std::filesystem::create_directories(folder / "out");
    }

    // Everything the run wrote, or left behind, beside the sources.
    Files Written() const {
        Files files = FilesIn(folder.Path());
        files.erase("Kelvarin.conf");
        // The program's own files (the formats beside it) are no output.
        std::erase_if(files, [](const auto& file) { return file.first.starts_with("program/"); });
        for (const auto& source : Sources()) {
            files.erase(source.first);
        }
        return files;
    }

    // The bar's values and the texts it shows, as they change.
    void RecordProgress() {
        auto* bar = Find<ProgressBar>("ProgressBar1");
        QObject::connect(bar, &ProgressBar::valueChanged,
                         [this](int value) { progress.push_back(std::to_string(value)); });
        QObject::connect(bar, &ProgressBar::textChanged,
                         [this, bar] { progress.push_back(bar->text().toStdString()); });
    }

    void SetText1(const std::string& text) const {
        Find<QLineEdit>("Text1")->setText(FromNative(text));
    }

    Lines progress;
};

// A refused start says why in a box, before the hourglass or the bar shows anything. The
// folder text goes to the run as typed: a trailing blank names another folder. Running as
// root, the test makes the system's answer for the folder a refusal.
TEST_F(ConversionRunTest, ARefusedStartSaysWhyBeforeAnythingElse) {
    struct Case {
        const char* name;
        bool withRow;
        std::string text1;
        bool folderTakesNoFile;
        const char* shown;
    };
    const Case cases[] = {
        {"empty list", false, folder / "out", false,
         "message Tolvanex: You forgot to add vcf files."},
        {"missing folder", true, folder / "out ", false, kMissingFolder},
        {"unwritable folder", true, folder / "out", true,
         "message Tolvanex: Folder is not writable. Please select another folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::ScopedCalls restore;
        if (c.folderTakesNoFile) {
            sys::Current().access = [](const char*, int) -> int {
                errno = EACCES;
                return -1;
            };
        }
        Form1& form = Open();
        dialogs.shown.clear();
        progress.clear();
        RecordProgress();
        if (c.withRow) {
            AddRows({folder / "cards/a.vcf"});
        }
        SetText1(c.text1);
        Click("PushButton2");
        EXPECT_EQ(dialogs.shown, Lines{c.shown});
        EXPECT_EQ(progress, Lines{});
        EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
        EXPECT_EQ(Written(), Files{});
    }
}

TEST_F(ConversionRunTest, ConvertsInBothModesToBothPlaces) {
    struct Case {
        const char* name;
        const char* mode;
        const char* saveOption;
        std::string text1;
        Files written;
    };
    const Case cases[] = {
        {"combined into the folder",
         "Option1",
         "Option3",
         folder / "out/",
         {{"out/output.xml", Document({"A", "C"})}}},
        // Beside the first row, whatever the folder text says.
        {"combined beside the first row",
         "Option1",
         "Option4",
         "",
         {{"cards/output.xml", Document({"A", "C"})}}},
        {"per file into the folder",
         "Option2",
         "Option3",
         folder / "out",
         {{"out/a.xml", Document({"A"})}, {"out/c.xml", Document({"C"})}}},
        {"per file beside each source",
         "Option2",
         "Option4",
         "no such folder",
         {{"cards/a.xml", Document({"A"})}, {"other/c.xml", Document({"C"})}}},
    };
    for (const Case& c : cases) {
        for (const auto& [path, bytes] : Written()) {
            std::filesystem::remove(folder / path);
        }
        Form1& form = Open();
        AddRows({folder / "cards/a.vcf", folder / "other/c.vcf"});
        Click(c.mode);
        Click(c.saveOption);
        SetText1(c.text1);
        Click("PushButton2");
        EXPECT_EQ(dialogs.shown, Lines{kDone}) << c.name;
        EXPECT_EQ(Written(), c.written) << c.name;
        EXPECT_EQ(form.PointerShape(), Pointer::Arrow) << c.name;
        dialogs.shown.clear();
        window.reset();
    }
}

// Check1 and Combo1 choose the output once, when the run starts: changing them during the
// run changes nothing of it.
TEST_F(ConversionRunTest, WritesTheFormatCheck1AndCombo1ChoseAtTheStart) {
    const std::string standardStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n";
    const std::string xcardStart =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<vcards xmlns=\"urn:ietf:params:xml:ns:vcard-4.0\">\n";
    struct Case {
        const char* name;
        std::function<void()> choose;
        std::function<void()> changeDuringRun;
        Files written;
    };
    WriteBytes(folder / "program/formats/names.xsl",
               "<xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
               "xmlns:v=\"urn:ietf:params:xml:ns:vcard-4.0\">\n"
               "<tx:about xmlns:tx=\"urn:tolvanex:format\" title=\"Names\"/>\n"
               "<xsl:output method=\"text\"/>\n"
               "<xsl:template match=\"/\">[<xsl:value-of select=\"//v:fn\"/>]</xsl:template>\n"
               "</xsl:stylesheet>\n");
    const Case cases[] = {
        {"one contact per card",
         [&] { Click("Check1"); },
         [&] { Choose("xCard (RFC 6351)"); },
         {{"out/a.xml", standardStart + "<contact>\r\n\t<FN>A</FN>\r\n</contact>\r\n</xml>\r\n"}}},
        {"xCard",
         [&] { Choose("xCard (RFC 6351)"); },
         [&] { Choose("Contact records"); },
         {{"out/a.xml",
           xcardStart + "  <vcard>\n    <fn><text>A</text></fn>\n  </vcard>\n</vcards>\n"}}},
        {"a stylesheet",
         [&] { Choose("Names"); },
         [&] { Choose("Contact records"); },
         {{"out/a.txt", "[A]"}}},
    };
    for (const Case& c : cases) {
        for (const auto& [path, bytes] : Written()) {
            std::filesystem::remove(folder / path);
        }
        Store({{"Check1", "False"}, {"Combo1", "records"}});
        Open();
        AddRows({folder / "cards/a.vcf", folder / "other/c.vcf"});
        Click("Option2");
        c.choose();
        SetText1(folder / "out");
        QTimer::singleShot(0, c.changeDuringRun);
        Click("PushButton2");
        // c.vcf holds no card: it gets no document, and the report names it.
        EXPECT_EQ(dialogs.shown,
                  (Lines{"report no vCard found: " + folder / "other/c.vcf" +
                             "\r\nin Tolvanex2021/08/31.modVCF.ConvertVCFFileToXML at line 106" +
                             kReportTail,
                         kDone}))
            << c.name;
        EXPECT_EQ(Written(), c.written) << c.name;
        dialogs.shown.clear();
        window.reset();
    }
}

TEST_F(ConversionRunTest, AFolderAddedDuringARunLeavesTheHourglassUntilTheRunEnds) {
    Form1& form = Open();
    AddRows({folder / "cards/a.vcf", folder / "cards/b.vcf"});
    Click("Option2");
    SetText1(folder / "out");
    dialogs.texts = {"vcf"};
    dialogs.folders = {FromNative(folder / "other")};
    Pointer afterScan = Pointer::Arrow;
    std::size_t rowsAfterClear = 0;
    QTimer::singleShot(0, [&] {
        Click("PushButton5");
        afterScan = form.PointerShape();
        // The run still walks the list: clearing it must wait.
        Click("PushButton7");
        rowsAfterClear = form.FileList().Count();
    });
    Click("PushButton2");
    EXPECT_EQ(afterScan, Pointer::Hourglass);
    EXPECT_EQ(rowsAfterClear, 3u);
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
    EXPECT_EQ(dialogs.shown.back(), kDone);
    EXPECT_EQ(Written(), (Files{{"out/a.xml", Document({"A"})}, {"out/b.xml", Document({"B"})}}));
}

// Stored settings that select neither mode nor place start as a first start does.
TEST_F(ConversionRunTest, WithNeitherOptionStoredTheRunConvertsIntoOneFileInTheFolder) {
    Store({{"Option1", "False"},
           {"Option2", "False"},
           {"Option3", "False"},
           {"Option4", "False"},
           {"Text1", FromNative(folder / "out")}});
    Open();
    AddRows({folder / "cards/a.vcf"});
    Click("PushButton2");
    EXPECT_EQ(dialogs.shown, Lines{kDone});
    EXPECT_EQ(Written(), (Files{{"out/output.xml", Document({"A"})}}));
}

TEST_F(ConversionRunTest, ShowsEachFileOnTheBarAndTheHourglassMeanwhile) {
    Form1& form = Open();
    RecordProgress();
    std::vector<Pointer> pointers;
    QObject::connect(Find<ProgressBar>("ProgressBar1"), &ProgressBar::textChanged,
                     [&] { pointers.push_back(form.PointerShape()); });
    AddRows({folder / "cards/a.vcf", folder / "cards/50%p.vcf", folder / "cards/b.vcf"});
    Click("Option2");
    SetText1(folder / "out");
    Click("PushButton2");
    // The bar shows the files done as a file starts, and that file's share once it is read;
    // the caption then says what the run did.
    EXPECT_EQ(progress, (Lines{"Processing: a.vcf", "33", "Processing: 50%p.vcf", "66",
                               "Processing: b.vcf", "100", "0", "Progress Bar",
                               "Done: 3 files, 3 contacts written to " + folder / "out."}));
    EXPECT_EQ(pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Hourglass,
                                              Pointer::Hourglass, Pointer::Arrow, Pointer::Arrow}));
    EXPECT_EQ(dialogs.shown, Lines{kDone});
}

// The caption counts the files written and the contacts in them: one per file in the
// contact records, one per card otherwise; a file that gave none failed. Numbers are
// grouped as the window's locale groups them.
TEST_F(ConversionRunTest, TheCaptionCountsTheFilesAndContactsWritten) {
    std::string many;
    for (int card = 0; card < 1200; ++card) {
        many += "BEGIN:VCARD\nFN:N\nEND:VCARD\n";
    }
    WriteBytes(folder / "cards/many.vcf", many);
    WriteBytes(folder / "cards/two.vcf",
               "BEGIN:VCARD\nFN:X\nEND:VCARD\nBEGIN:VCARD\nFN:Y\nEND:VCARD\n");
    WriteBytes(folder / "cards/nothing.vcf", "no property here\n");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::string out = folder / "out";
    struct Case {
        const char* name;
        std::function<void()> choose;
        std::initializer_list<std::string> rows;
        QLocale locale;
        std::string caption;
    };
    const Case cases[] = {
        {"one file, one contact",
         [&] { Click("Option2"); },
         {folder / "cards/a.vcf"},
         english,
         "Done: 1 file, 1 contact written to " + out + "."},
        {"one record per file",
         [&] { Click("Option1"); },
         {folder / "cards/a.vcf", folder / "cards/two.vcf", folder / "cards/many.vcf"},
         english,
         "Done: 3 files, 3 contacts written to " + out + "."},
        {"one contact per card",
         [&] {
             Click("Option2");
             Click("Check1");
         },
         {folder / "cards/a.vcf", folder / "cards/two.vcf", folder / "cards/many.vcf"},
         english,
         "Done: 3 files, 1,203 contacts written to " + out + "."},
        {"grouped as in German",
         [&] {
             Click("Option2");
             Click("Check1");
         },
         {folder / "cards/a.vcf", folder / "cards/two.vcf", folder / "cards/many.vcf"},
         QLocale(QLocale::German, QLocale::Germany),
         "Done: 3 files, 1.203 contacts written to " + out + "."},
        // c.vcf holds no card.
        {"xCard with a failure",
         [&] {
             Click("Option1");
             Choose("xCard (RFC 6351)");
         },
         {folder / "cards/two.vcf", folder / "other/c.vcf", folder / "cards/many.vcf"},
         english,
         "Done: 2 files, 1,202 contacts written to " + out + "; 1 failed."},
        // The empty record is written, but it is no contact.
        {"a record that took no line",
         [&] {
             Click("Option2");
             Click("Option4");
         },
         {folder / "cards/a.vcf", folder / "cards/nothing.vcf"},
         english,
         "Done: 1 file, 1 contact written beside its source; 1 failed."},
    };
    for (const Case& c : cases) {
        Store({{"Check1", "False"}, {"Combo1", "records"}});
        Form1& form = Open();
        form.setLocale(c.locale);
        for (const std::string& row : c.rows) {
            form.FileList().Add(row);
        }
        c.choose();
        SetText1(out);
        Click("PushButton2");
        EXPECT_EQ(dialogs.shown.back(), kDone) << c.name;
        EXPECT_EQ(Find<ProgressBar>("ProgressBar1")->text().toStdString(), c.caption) << c.name;
        dialogs.shown.clear();
        window.reset();
    }
}

TEST_F(ConversionRunTest, ASecondStartDuringARunDoesNothing) {
    Form1& form = Open();
    AddRows({folder / "cards/a.vcf", folder / "cards/b.vcf"});
    Click("Option2");
    SetText1(folder / "out");
    // Fires while the run lets the window process its events.
    bool busyAtSecondClick = false;
    QTimer::singleShot(0, [&] {
        busyAtSecondClick = form.IsBusy();
        Click("PushButton2");
    });
    Click("PushButton2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(busyAtSecondClick);
    EXPECT_EQ(dialogs.shown, Lines{kDone});
    EXPECT_EQ(Written(), (Files{{"out/a.xml", Document({"A"})}, {"out/b.xml", Document({"B"})}}));
}

// A name with a line break shows it as "?", so the report keeps its own lines.
TEST_F(ConversionRunTest, AFailingFileIsReportedOnceAndTheRunStillEndsWithDone) {
    std::filesystem::create_directories(folder / "cards/fol\nder.vcf");
    Open();
    AddRows({folder / "cards/a.vcf", folder / "cards/fol\nder.vcf", folder / "cards/b.vcf"});
    Click("Option1");
    SetText1(folder / "out");
    Click("PushButton2");
    EXPECT_EQ(dialogs.shown,
              (Lines{"report Is a directory: " + folder / "cards/fol?der.vcf" +
                         "\r\nin Tolvanex2021/08/31.modVCF.ConvertVCFToSingleXML at line 112" +
                         kReportTail,
                     kDone}));
    EXPECT_EQ(dialogs.reportsOfferingStop, 1);
    EXPECT_EQ(Written(), (Files{{"out/output.xml", Document({"A", "B"})}}));
    EXPECT_EQ(Find<ProgressBar>("ProgressBar1")->text().toStdString(),
              "Done: 2 files, 2 contacts written to " + folder / "out; 1 failed.");
}

// A listed file that the run would write over refuses the whole run, in both modes, with
// one message and nothing written.
TEST_F(ConversionRunTest, ARunThatWouldWriteOverASourceConvertsNothing) {
    WriteBytes(folder / "cards/notes.xml", "<notes/>");
    WriteBytes(folder / "out/output.xml", "<old/>");
    struct Case {
        const char* mode;
        const char* saveOption;
        std::string listed;
        std::string message;
    };
    const Case cases[] = {
        {"Option2", "Option4", folder / "cards/notes.xml",
         folder / "cards/notes.xml" + " would be written over by this run. Remove it from the "
                                      "list or choose another folder."},
        {"Option1", "Option3", folder / "out/output.xml",
         folder / "out/output.xml" + " would be written over by this run. Remove it from the "
                                     "list or choose another folder."},
    };
    for (const Case& c : cases) {
        Form1& form = Open();
        AddRows({folder / "cards/a.vcf", c.listed, folder / "other/c.vcf"});
        Click(c.mode);
        Click(c.saveOption);
        SetText1(folder / "out");
        Click("PushButton2");
        EXPECT_EQ(dialogs.shown, Lines{"message Tolvanex: " + c.message}) << c.mode;
        EXPECT_EQ(Written(), (Files{{"cards/notes.xml", "<notes/>"}, {"out/output.xml", "<old/>"}}))
            << c.mode;
        EXPECT_EQ(form.PointerShape(), Pointer::Arrow) << c.mode;
        dialogs.shown.clear();
        window.reset();
    }
}

// "Stop converting" in a report ends the run as closing the window does: the files after it
// are not converted, the combined document is not written, and the window stays open for
// the next run.
TEST_F(ConversionRunTest, StopConvertingInAReportEndsTheRun) {
    for (const char* name : {"cards/x.vcf", "cards/y.vcf"}) {
        std::filesystem::create_directories(folder / name);
    }
    for (const char* mode : {"Option1", "Option2"}) {
        WriteBytes(folder / "out/output.xml", "<old/>");
        Form1& form = Open();
        AddRows({folder / "cards/x.vcf", folder / "cards/y.vcf", folder / "cards/a.vcf"});
        Click(mode);
        SetText1(folder / "out");
        dialogs.stopOnReport = true;
        Click("PushButton2");
        EXPECT_EQ(dialogs.shown.size(), 1u) << mode;
        EXPECT_EQ(Written(), (Files{{"out/output.xml", "<old/>"}})) << mode;
        EXPECT_TRUE(form.isVisible()) << mode;
        EXPECT_EQ(form.PointerShape(), Pointer::Arrow) << mode;
        EXPECT_EQ(Find<ProgressBar>("ProgressBar1")->text(), "Stopped; 1 failed.") << mode;
        // The next run goes to its end.
        dialogs.stopOnReport = false;
        dialogs.shown.clear();
        Click("PushButton2");
        EXPECT_EQ(dialogs.shown.size(), 3u) << mode;
        EXPECT_EQ(dialogs.shown.back(), kDone) << mode;
        dialogs.shown.clear();
        window.reset();
    }
}

// A long file lets the window in while it is read: the bar moves within it, and closing the
// window then ends the run at once, with the old output kept and no temporary file left.
TEST_F(ConversionRunTest, ClosingTheWindowDuringALongFileEndsTheRun) {
    std::string big;
    while (big.size() < (std::size_t{6} << 20)) {
        big += "BEGIN:VCARD\r\nFN:Someone with a long name\r\nNOTE:" + std::string(200, 'n') +
               "\r\nEND:VCARD\r\n";
    }
    WriteBytes(folder / "cards/big.vcf", big);
    WriteBytes(folder / "out/output.xml", "<old/>");
    WriteBytes(folder / "out/big.xml", "<old/>");
    struct Choice {
        const char* name;
        std::function<void()> choose;
    };
    const Choice choices[] = {
        {"classic", [] {}},
        {"one contact per card", [&] { Click("Check1"); }},
        {"xCard", [&] { Choose("xCard (RFC 6351)"); }},
    };
    for (const Choice& choice : choices) {
        for (const char* mode : {"Option1", "Option2"}) {
            Form1& form = Open();
            AddRows({folder / "cards/big.vcf"});
            Click(mode);
            choice.choose();
            SetText1(folder / "out");
            std::vector<int> values;
            QObject::connect(Find<ProgressBar>("ProgressBar1"), &ProgressBar::valueChanged,
                             [&](int value) {
                                 values.push_back(value);
                                 if (value > 0 && value < 100) {
                                     form.close();
                                 }
                             });
            Click("PushButton2");
            EXPECT_EQ(values.size(), 1u) << mode << choice.name;
            EXPECT_GT(values.front(), 0) << mode << choice.name;
            EXPECT_LT(values.front(), 100) << mode << choice.name;
            EXPECT_EQ(dialogs.shown, Lines{}) << mode << choice.name;
            EXPECT_EQ(Written(), (Files{{"cards/big.vcf", big},
                                        {"out/big.xml", "<old/>"},
                                        {"out/output.xml", "<old/>"}}))
                << mode << choice.name;
            window.reset();
            Store({{"Check1", "False"}, {"Combo1", "records"}});
        }
    }
}

TEST_F(ConversionRunTest, ClosingTheWindowEndsTheRunWithoutOutput) {
    for (const char* mode : {"Option1", "Option2"}) {
        Form1& form = Open();
        AddRows({folder / "cards/a.vcf", folder / "cards/b.vcf", folder / "other/c.vcf"});
        Click(mode);
        SetText1(folder / "out");
        QTimer::singleShot(0, &form, &QWidget::close);
        Click("PushButton2");
        EXPECT_FALSE(form.isVisible()) << mode;
        EXPECT_EQ(dialogs.shown, Lines{}) << mode;
        EXPECT_EQ(Written(), Files{}) << mode;
        EXPECT_EQ(form.PointerShape(), Pointer::Arrow) << mode;
        window.reset();
    }
}

TEST_F(ConversionRunTest, ClosingTheWindowDuringARunEndsTheProgram) {
    std::filesystem::create_directories(folder / "cards/folder.vcf");
    Form1& form = Open();
    AddRows({folder / "cards/folder.vcf", folder / "cards/a.vcf", folder / "cards/b.vcf"});
    Click("Option2");
    SetText1(folder / "out");
    // The user closes the window while the first file's report is open.
    dialogs.onShow = [&] { form.close(); };
    QTimer::singleShot(0, [this] { Click("PushButton2"); });
    // Only met by a program that does not end.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(Written(), Files{});
}

}  // namespace
}  // namespace tolvanex
