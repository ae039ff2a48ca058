#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::kReportTail;
using testing::WindowTest;
using testing::WriteBytes;
using Lines = std::vector<std::string>;
using Paths = std::vector<std::string>;

constexpr char kOpenFiles[] =
    "open files Add File(s) - Hold Ctrl to select multiple files | VCF Files (*.vcf)";
constexpr char kPrompt[] =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)";

class FileIntakeTest : public WindowTest {
  protected:
    // The caption of every message and input box.
    std::string Title() const { return window->ApplicationTitle().toStdString(); }
    std::string Input(const std::string& preset) const {
        return "input " + Title() + ": " + kPrompt + " [" + preset + "]";
    }
    static std::string Browse(const std::string& startFolder) {
        return "browse Please select folder: from " + startFolder;
    }
    // The paths below the test's folder, as rows hold them.
    Paths Under(std::initializer_list<const char*> names) const {
        Paths paths;
        for (const char* name : names) {
            paths.push_back(folder / name);
        }
        return paths;
    }
    void Write(std::initializer_list<const char*> names) const {
        for (const char* name : names) {
            WriteBytes(folder / name, "FN:x\n");
        }
    }
};

// --- Add VCF File(s) ----------------------------------------------------------------------

TEST_F(FileIntakeTest, EachClickAddsThePickedFilesByteForByte) {
    Open();
    dialogs.shown.clear();
    dialogs.pickedFiles = {
        {"/a/y.vcf", QString::fromUtf8("/a/M\xc3\xbcller.doc")}, {}, {"/a/y.vcf"}};
    for (int click = 0; click < 3; ++click) {
        Click("PushButton1");
    }
    // A file picked again is listed once.
    EXPECT_EQ(Rows(), (Paths{"/a/y.vcf", "/a/M\xc3\xbcller.doc"}));
    EXPECT_EQ(dialogs.shown, Lines(3, kOpenFiles));
}

TEST_F(FileIntakeTest, TooManyFilesShowTheMessageAndAddNothing) {
    Open();
    AddRows({"/kept.vcf"});
    // 1,400 names of 200 characters do not fit in the dialog's 262,144 characters.
    QStringList picked;
    for (int i = 0; i < 1400; ++i) {
        picked.append(QStringLiteral("/cards/%1%2.vcf").arg(QString(200, u'n')).arg(i));
    }
    dialogs.shown.clear();
    dialogs.pickedFiles = {picked};
    Click("PushButton1");
    EXPECT_EQ(dialogs.shown,
              (Lines{kOpenFiles, "message " + Title() +
                                     ": You've selected too many files to add.\r\rPlease try "
                                     "adding via the \"Add All\" button."}));
    EXPECT_EQ(Rows(), Paths{"/kept.vcf"});
}

// --- Add All VCF File(s) In Folder --------------------------------------------------------

class FolderIntakeTest : public FileIntakeTest {
  protected:
    void SetUp() override { Write({"T/a.vcf", "T/c.txt", "T/B/e.vcf"}); }
    std::string Tree() const { return folder / "T"; }
};

TEST_F(FolderIntakeTest, AddsTheTreeUnderTheHourglassAndRemembersTheAnswers) {
    Form1& form = Open();
    dialogs.shown.clear();
    dialogs.texts = {"vcf"};
    dialogs.folders = {FromNative(Tree())};
    std::optional<Pointer> pointerDuringScan;
    std::optional<Qt::CursorShape> cursorDuringScan;
    // Fires at the scan's first yield to the window.
    QTimer::singleShot(0, [&] {
        pointerDuringScan = form.PointerShape();
        cursorDuringScan = form.cursor().shape();
    });
    Click("PushButton5");
    EXPECT_EQ(dialogs.shown, (Lines{Input("vcf"), Browse("")}));
    EXPECT_EQ(Rows(), Under({"T/a.vcf", "T/B/e.vcf"}));
    EXPECT_EQ(pointerDuringScan, Pointer::Hourglass);
    EXPECT_EQ(cursorDuringScan, Qt::WaitCursor);
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
    EXPECT_EQ(Stored("Extension"), "vcf");
    EXPECT_EQ(Stored("LastFolder"), Tree());

    // The next click, in a new run of the program, starts from what was kept.
    window.reset();
    Open();
    dialogs.shown.clear();
    dialogs.texts = {"txt"};
    dialogs.folders = {QString()};
    Click("PushButton5");
    EXPECT_EQ(dialogs.shown, (Lines{Input("vcf"), Browse(Tree())}));
    EXPECT_EQ(Rows(), Paths{});
    EXPECT_EQ(Stored("Extension"), "txt");
}

TEST_F(FolderIntakeTest, AStoreThatCannotBeWrittenIsReportedAndTheFilesAreStillAdded) {
    WriteBytes(folder / "not-a-folder", "");
    Form1& form = Open(FromNative(folder / "not-a-folder/Kelvarin.conf"));
    dialogs.shown.clear();
    dialogs.texts = {"txt"};
    dialogs.folders = {FromNative(Tree())};
    Click("PushButton5");
    const std::string report =
        "report Permission denied\r\nin Tolvanex2021/08/31.Form1.PushButton5_Click at line ";
    EXPECT_EQ(dialogs.shown, (Lines{Input("vcf"), report + "104" + kReportTail, Browse(""),
                                    report + "110" + kReportTail}));
    EXPECT_EQ(Rows(), Under({"T/c.txt"}));
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
}

TEST_F(FolderIntakeTest, ClosingTheWindowDuringTheScanEndsIt) {
    Form1& form = Open();
    dialogs.shown.clear();
    dialogs.texts = {"vcf"};
    dialogs.folders = {FromNative(Tree())};
    QTimer::singleShot(0, &form, &QWidget::close);
    Click("PushButton5");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Rows(), Paths{});
    EXPECT_EQ(dialogs.shown, (Lines{Input("vcf"), Browse("")}));
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
}

// --- Drag and drop ------------------------------------------------------------------------

// What the list answered to one drag: whether it took the data when it entered, when it
// moved and when it was dropped, and the action it reported back for the drop.
struct DragAnswer {
    bool entered;
    bool moved;
    bool dropped;
    Qt::DropAction action;

    bool operator==(const DragAnswer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DragAnswer& answer) {
    return out << "entered " << answer.entered << ", moved " << answer.moved << ", dropped "
               << answer.dropped << ", action " << answer.action;
}

constexpr DragAnswer kTakenAsCopy{true, true, true, Qt::CopyAction};
constexpr DragAnswer kRefused{false, false, false, Qt::IgnoreAction};

class DropTest : public FileIntakeTest {
  protected:
    void SetUp() override { Write({"F/x.doc", "A/a.vcf", "A/b.txt", "A/sub/s.vcf", "B/b.vcf"}); }

    static std::unique_ptr<QMimeData> Files(const Paths& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls.append(QUrl::fromLocalFile(FromNative(path)));
        }
        data->setUrls(urls);
        return data;
    }

    // Enters the list, moves over it and drops, as Qt delivers a drag to the list's
    // viewport. The drop is sent even when the drag was refused, so the drop handler's own
    // refusal is tested too.
    DragAnswer Drag(const QMimeData& data,
                    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QWidget* viewport = Find<QTreeView>("ListView1")->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &drop);
        return {enter.isAccepted(), move.isAccepted(), drop.isAccepted(),
                drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
    }
};

TEST_F(DropTest, EachDropAddsItsFilesAndFolderTreesByteForByte) {
    Write({"F/\xff\xfe.vcf", "G\xe9/a\xe9.vcf"});
    Open();
    // As a file manager spells them: every byte that is not plain ASCII percent-encoded.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 QByteArray::fromStdString("file://" + folder / "F/%FF%FE.vcf\r\nfile://" +
                                           folder / "G%E9\r\n"));
    EXPECT_EQ(Drag(data), kTakenAsCopy);
    EXPECT_EQ(Drag(*Files(Under({"F/x.doc"}))), kTakenAsCopy);
    EXPECT_EQ(Rows(), Under({"F/\xff\xfe.vcf", "G\xe9/a\xe9.vcf", "F/x.doc"}));
    EXPECT_EQ(dialogs.shown, Lines{});
}

// A file that the list holds already is not listed again: a file dropped with its folder,
// or dropped twice, gives one row. Another spelling of the path is another row.
TEST_F(DropTest, AFileAlreadyListedIsListedOnce) {
    Open();
    EXPECT_EQ(Drag(*Files(Under({"A/a.vcf", "A"}))), kTakenAsCopy);
    EXPECT_EQ(Drag(*Files(Under({"B/b.vcf", "A/sub/s.vcf"}))), kTakenAsCopy);
    EXPECT_EQ(Rows(), Under({"A/a.vcf", "A/b.txt", "A/sub/s.vcf", "B/b.vcf"}));
    // Once removed, it can be added again.
    window->FileList().RemoveAt(1);
    EXPECT_EQ(Drag(*Files(Under({"A/a.vcf"}))), kTakenAsCopy);
    EXPECT_EQ(Rows(), Under({"A/b.txt", "A/sub/s.vcf", "B/b.vcf", "A/a.vcf"}));
}

TEST(DroppedFiles, TakesTheBytesOfLocalFileUrlsAndNothingElse) {
    struct Case {
        const char* name;
        const char* uriList;
        std::optional<Paths> paths;
    };
    const Case cases[] = {
        {"one file", "file:///data/a.vcf\r\n", Paths{"/data/a.vcf"}},
        {"in order, last line unended", "file:///b\r\nfile:///a", Paths{"/b", "/a"}},
        {"percent-encoded UTF-8", "file:///d/Gr%C3%BC%C3%9Fe.vcf",
         Paths{"/d/Gr\xc3\xbc\xc3\x9f"
               "e.vcf"}},
        {"bytes that are not UTF-8", "file:///d/%FF%FE%E9.vcf", Paths{"/d/\xff\xfe\xe9.vcf"}},
        {"a space, a percent sign and a hash", "file:///d/a%20b%2550%23.vcf",
         Paths{"/d/a b%50#.vcf"}},
        {"localhost", "file://localhost/d/a.vcf", Paths{"/d/a.vcf"}},
        {"a comment line", "# from the file manager\r\nfile:///d/a.vcf", Paths{"/d/a.vcf"}},
        {"a web address", "https://example.org/a.vcf", std::nullopt},
        // As the platform names a file on a share.
        {"a file on another host", "file://host/d/a.vcf", Paths{"//host/d/a.vcf"}},
        {"a file and a web address", "file:///d/a.vcf\r\nsftp://host/a.vcf", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), c.uriList);
        EXPECT_EQ(DroppedFiles(data), c.paths) << c.name;
    }
}

TEST_F(DropTest, AnythingButLocalFilesIsRefused) {
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
    };
    const Case cases[] = {
        {"text", [this](QMimeData& data) { data.setText(FromNative(folder / "F/x.doc")); }},
        {"nothing", [](QMimeData&) {}},
        {"a web address",
         [](QMimeData& data) { data.setUrls({QUrl("https://example.org/a.vcf")}); }},
        {"a file and a web address",
         [this](QMimeData& data) {
             data.setUrls(
                 {QUrl::fromLocalFile(FromNative(folder / "F/x.doc")), QUrl("sftp://host/a.vcf")});
         }},
    };
    Open();
    for (const Case& c : cases) {
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(Drag(data), kRefused) << c.name;
    }
    EXPECT_EQ(Rows(), Paths{});
}

TEST_F(DropTest, ADropIsTakenAsACopyEvenWhenAMoveIsProposed) {
    Open();
    const std::unique_ptr<QMimeData> data = Files(Under({"F/x.doc"}));
    // Shift proposes a move; the files must stay where they are.
    QDragEnterEvent probe({}, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::ShiftModifier);
    ASSERT_EQ(probe.proposedAction(), Qt::MoveAction);
    EXPECT_EQ(Drag(*data, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier), kTakenAsCopy);
    // A drag that cannot be copied is refused.
    EXPECT_EQ(Drag(*data, Qt::MoveAction), kRefused);
    EXPECT_EQ(Rows(), Under({"F/x.doc"}));
}

TEST_F(DropTest, ADropDuringAFolderScanIsTaken) {
    Form1& form = Open();
    dialogs.texts = {"vcf"};
    dialogs.folders = {FromNative(folder / "B")};
    const std::unique_ptr<QMimeData> data = Files(Under({"A", "F/x.doc"}));
    std::optional<DragAnswer> answer;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(form.IsBusy());
        answer = Drag(*data);
    });
    Click("PushButton5");
    EXPECT_EQ(answer, kTakenAsCopy);
    EXPECT_EQ(Rows(), Under({"A/a.vcf", "A/b.txt", "A/sub/s.vcf", "F/x.doc", "B/b.vcf"}));
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
}

}  // namespace
}  // namespace tolvanex
