#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include "error_trap.h"
#include "pointer_files.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::FailureOf;
using testing::IconBytes;
using testing::WindowTest;
using testing::WritePicture;
using Paths = std::vector<std::string>;

class FileListTest : public WindowTest {
  protected:
    QTreeView* List() const { return Find<QTreeView>("ListView1"); }
    QPoint RowCentre(std::size_t row) const {
        return List()->visualRect(List()->model()->index(static_cast<int>(row) - 1, 0)).center();
    }
    void Select(std::size_t row) const {
        List()->selectionModel()->select(List()->model()->index(static_cast<int>(row) - 1, 0),
                                         QItemSelectionModel::ClearAndSelect);
    }
    // Presses on one row, moves over the others in turn and releases.
    void Drag(std::size_t from, std::initializer_list<std::size_t> over) const {
        QWidget* viewport = List()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(from));
        for (std::size_t row : over) {
            QTest::mouseMove(viewport, RowCentre(row));
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowCentre(*std::rbegin(over)));
    }
};

TEST_F(FileListTest, KeepsEveryPathAsAddedInOrder) {
    Form1& form = Open();
    FileListView& list = form.FileList();
    AddRows({"/cards/a.vcf", "/cards/b.vcf", "/cards/a.vcf", "/cards/\xff\xfe.vcf"});
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(Rows(),
              (Paths{"/cards/a.vcf", "/cards/b.vcf", "/cards/a.vcf", "/cards/\xff\xfe.vcf"}));
    list.RemoveAt(1);
    EXPECT_EQ(Rows(), (Paths{"/cards/b.vcf", "/cards/a.vcf", "/cards/\xff\xfe.vcf"}));
    EXPECT_EQ(List()->model()->index(1, 0).data().toString(), "/cards/a.vcf");
    for (std::size_t row : {0u, 4u}) {
        EXPECT_EQ(FailureOf([&] { list.PathAt(row); }), "Index out of bounds") << row;
        EXPECT_EQ(FailureOf([&] { list.RemoveAt(row); }), "Index out of bounds") << row;
    }
    EXPECT_FALSE(list.SelectedRow());
    Select(2);
    EXPECT_EQ(list.SelectedRow(), 2u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.SelectedRow());
}

TEST_F(FileListTest, HasOneColumnAndTheHint) {
    Open();
    AddRows({"/cards/a.vcf"});
    EXPECT_EQ(List()->model()->columnCount(), 1);
    EXPECT_EQ(List()->model()->headerData(0, Qt::Horizontal).toString(), " VCF File(s)");
    EXPECT_EQ(List()->header()->sectionSize(0), 480);
    EXPECT_TRUE(List()->header()->isVisible());
    EXPECT_EQ(List()->toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move | line to right "
              "and out of window to reveal full names.");
    // A long path is cut in the middle, and the row's tool tip shows it whole.
    EXPECT_EQ(List()->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(List()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), "/cards/a.vcf");
}

TEST_F(FileListTest, DeleteAndDoubleClickRemoveTheSelectedRowUnlessBusy) {
    enum class Action { DeleteKey, OtherKey, DoubleClick };
    struct Case {
        const char* name;
        Paths rows;
        std::optional<std::size_t> selected;
        Action action;
        bool busy;
        Paths left;
    };
    const Case cases[] = {
        {"delete", {"a", "b", "c"}, 2, Action::DeleteKey, false, {"a", "c"}},
        {"double-click", {"a", "b", "c"}, 2, Action::DoubleClick, false, {"a", "c"}},
        {"one of two equal rows", {"a", "a"}, 2, Action::DeleteKey, false, {"a"}},
        {"nothing selected", {"a", "b"}, std::nullopt, Action::DeleteKey, false, {"a", "b"}},
        {"another key", {"a", "b"}, 1, Action::OtherKey, false, {"a", "b"}},
        {"empty list", {}, std::nullopt, Action::DeleteKey, false, {}},
        {"empty list, double-click", {}, std::nullopt, Action::DoubleClick, false, {}},
        {"delete while busy", {"a", "b"}, 1, Action::DeleteKey, true, {"a", "b"}},
        {"double-click while busy", {"a", "b"}, 1, Action::DoubleClick, true, {"a", "b"}},
    };
    for (const Case& c : cases) {
        Form1& form = Open();
        for (const std::string& path : c.rows) {
            form.FileList().Add(path);
        }
        if (c.selected) {
            Select(*c.selected);
        }
        form.SetPointer(c.busy ? Pointer::Hourglass : Pointer::Arrow);
        switch (c.action) {
            case Action::DeleteKey:
                QTest::keyClick(List(), Qt::Key_Delete);
                break;
            case Action::OtherKey:
                QTest::keyClick(List(), Qt::Key_Backspace);
                break;
            case Action::DoubleClick: {
                const QPoint at = c.selected ? RowCentre(*c.selected) : QPoint(100, 100);
                QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
                break;
            }
        }
        EXPECT_EQ(Rows(), c.left) << c.name;
        EXPECT_TRUE(dialogs.shown.empty()) << c.name;
        window.reset();
    }
}

TEST_F(FileListTest, ClearListEmptiesTheListUnlessBusy) {
    Form1& form = Open();
    Click("PushButton7");
    AddRows({"a", "b"});
    form.SetPointer(Pointer::Hourglass);
    Click("PushButton7");
    EXPECT_EQ(Rows(), (Paths{"a", "b"}));
    form.SetPointer(Pointer::Arrow);
    Click("PushButton7");
    EXPECT_EQ(Rows(), Paths{});
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FileListTest, DraggingARowCarriesItsPathAlong) {
    WritePicture(folder / "program/drag.ico", IconBytes());
    Open();
    AddRows({"a", "b", "c", "d", "e"});
    QWidget* viewport = List()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(3));
    EXPECT_EQ(viewport->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseMove(viewport, RowCentre(2));
    QTest::mouseMove(viewport, RowCentre(1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowCentre(1));
    EXPECT_EQ(Rows(), (Paths{"c", "a", "b", "d", "e"}));
    EXPECT_EQ(window->FileList().SelectedRow(), 1u);
    EXPECT_FALSE(viewport->testAttribute(Qt::WA_SetCursor));

    // Over a row that holds the same path nothing moves.
    window->FileList().Clear();
    AddRows({"x", "y", "x"});
    Drag(3, {2, 1});
    EXPECT_EQ(Rows(), (Paths{"x", "x", "y"}));
    // Without a button held the pointer only passes over the rows.
    QTest::mouseMove(viewport, RowCentre(3));
    QTest::mouseMove(viewport, RowCentre(1));
    EXPECT_EQ(Rows(), (Paths{"x", "x", "y"}));
}

TEST_F(FileListTest, AMoveThatSkipsRowsCarriesThePathOverEachOfThem) {
    struct Case {
        const char* name;
        Paths rows;
        std::size_t from;
        std::initializer_list<std::size_t> over;
        Paths after;
    };
    const Case cases[] = {
        {"down past two rows", {"a", "b", "c", "d", "e"}, 1, {4}, {"b", "c", "d", "a", "e"}},
        {"up past three rows", {"a", "b", "c", "d", "e"}, 5, {1}, {"e", "a", "b", "c", "d"}},
        {"down, then back up", {"a", "b", "c", "d", "e"}, 2, {5, 3}, {"a", "c", "b", "d", "e"}},
        // A row with the same path passes it on; the order of the others stays.
        {"over an equal path", {"x", "x", "y", "z"}, 1, {4}, {"x", "y", "z", "x"}},
    };
    for (const Case& c : cases) {
        Open();
        for (const std::string& path : c.rows) {
            window->FileList().Add(path);
        }
        Drag(c.from, c.over);
        EXPECT_EQ(Rows(), c.after) << c.name;
        EXPECT_EQ(window->FileList().SelectedRow(), *std::rbegin(c.over)) << c.name;
        window.reset();
    }
}

TEST_F(FileListTest, TheCurrentRowFollowsTheKeyboardIntoView) {
    Form1& form = Open();
    for (int row = 1; row <= 60; ++row) {
        form.FileList().Add("row " + std::to_string(row));
    }
    const auto currentFullyVisible = [this] {
        const QRect place = List()->visualRect(List()->currentIndex());
        return List()->viewport()->rect().contains(place);
    };
    List()->setFocus();
    Select(1);
    List()->setCurrentIndex(List()->model()->index(0, 0));
    for (const Qt::Key key :
         {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
        QTest::keyClick(List(), key);
        EXPECT_TRUE(currentFullyVisible()) << key;
    }
    List()->scrollToTop();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(List(), Qt::Key_Down);
        ASSERT_TRUE(currentFullyVisible()) << i;
    }
    // Delete removes the row the user sees selected.
    const std::size_t selected = *form.FileList().SelectedRow();
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(form.FileList().Count(), 59u);
    EXPECT_EQ(form.FileList().PathAt(selected), "row " + std::to_string(selected + 1));
}

TEST_F(FileListTest, AltUpAndAltDownMoveTheSelectedRow) {
    Form1& form = Open();
    for (int row = 1; row <= 40; ++row) {
        form.FileList().Add(std::string(1, static_cast<char>('A' + row % 26)) +
                            std::to_string(row));
    }
    const Paths before = Rows();
    List()->setFocus();
    List()->setCurrentIndex(List()->model()->index(1, 0));
    QTest::keyClick(List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Rows()[0], before[1]);
    EXPECT_EQ(Rows()[1], before[0]);
    EXPECT_EQ(form.FileList().SelectedRow(), 1u);
    // At the top it stays; a plain Up only moves the selection.
    QTest::keyClick(List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Rows()[0], before[1]);
    // Down all the way: the row ends last, the others in their order, and stays in view.
    for (int i = 0; i < 45; ++i) {
        QTest::keyClick(List(), Qt::Key_Down, Qt::AltModifier);
    }
    Paths expected(before.begin() + 2, before.end());
    expected.insert(expected.begin(), before[0]);
    expected.push_back(before[1]);
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(form.FileList().SelectedRow(), 40u);
    EXPECT_TRUE(List()->viewport()->rect().contains(List()->visualRect(List()->currentIndex())));
    // Without a selection nothing moves.
    List()->selectionModel()->clearSelection();
    QTest::keyClick(List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Rows(), expected);
}

TEST(DragScrollFor, ScrollsByThePointersPlaceInTheList) {
    struct Case {
        int y;
        int height;
        DragScroll scroll;
    };
    const Case cases[] = {
        {0, 140, DragScroll::RowAbove},   {39, 140, DragScroll::RowAbove},
        {40, 140, DragScroll::None},      {99, 140, DragScroll::None},
        {100, 140, DragScroll::RowBelow}, {40, 141, DragScroll::None},
        {100, 141, DragScroll::RowBelow}, {269, 600, DragScroll::RowAbove},
        {270, 600, DragScroll::None},     {330, 600, DragScroll::RowBelow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DragScrollFor(c.y, c.height), c.scroll) << c.y << " of " << c.height;
    }
}

TEST_F(FileListTest, DraggingNearTheListsEdgesBringsTheNextRowIntoView) {
    Form1& form = Open();
    for (int row = 1; row <= 40; ++row) {
        form.FileList().Add("row " + std::to_string(row));
    }
    const auto rowAt = [this](int y) {
        return static_cast<std::size_t>(List()->indexAt(QPoint(10, y)).row()) + 1;
    };
    const auto fullyVisible = [this](std::size_t row) {
        const QRect place =
            List()->visualRect(List()->model()->index(static_cast<int>(row) - 1, 0));
        return List()->viewport()->rect().contains(place);
    };
    const int height = List()->viewport()->height();
    const int middle = height / 2;
    // The window's place on the screen makes no difference.
    for (const QPoint windowAt : {QPoint(0, 0), QPoint(250, 80)}) {
        form.move(windowAt);
        QScrollBar* scroll = List()->verticalScrollBar();

        // Below the band: the row below the pointer comes into view.
        List()->scrollToTop();
        std::size_t last = rowAt(height - 1);
        while (!fullyVisible(last)) {
            --last;
        }
        ASSERT_GE(RowCentre(last - 1).y(), middle + 30);
        const std::string carried = form.FileList().PathAt(last - 1);
        // The pointer stays where it is while the list scrolls under it, and is released there.
        QWidget* viewport = List()->viewport();
        const QPoint pointer = RowCentre(last);
        QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(last - 1));
        QTest::mouseMove(viewport, pointer);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointer);
        EXPECT_TRUE(fullyVisible(last + 1)) << windowAt.y();
        EXPECT_GT(scroll->value(), 0);
        // The moved row is the selected one, whatever row the pointer is over now.
        EXPECT_EQ(form.FileList().PathAt(last), carried);
        EXPECT_EQ(form.FileList().SelectedRow(), last) << windowAt.y();

        // Above the band: the row above comes into view.
        List()->scrollToBottom();
        std::size_t first = rowAt(0);
        while (!fullyVisible(first)) {
            ++first;
        }
        ASSERT_LT(RowCentre(first + 1).y(), middle - 30);
        const int bottom = scroll->value();
        Drag(first + 1, {first});
        EXPECT_TRUE(fullyVisible(first - 1)) << windowAt.y();
        EXPECT_LT(scroll->value(), bottom);
        EXPECT_EQ(form.FileList().SelectedRow(), first) << windowAt.y();
    }
}

// Carried onto the first or the last row of the list while that row lies out of view, past
// the list's edge, the row comes into view, selected.
TEST_F(FileListTest, ARowCarriedOntoAnEndOfTheListOutOfViewComesIntoView) {
    Form1& form = Open();
    for (int row = 1; row <= 40; ++row) {
        form.FileList().Add("row " + std::to_string(row));
    }
    QWidget* viewport = List()->viewport();
    QScrollBar* scroll = List()->verticalScrollBar();
    const auto fullyVisible = [this](std::size_t row) {
        const QRect place =
            List()->visualRect(List()->model()->index(static_cast<int>(row) - 1, 0));
        return List()->viewport()->rect().contains(place);
    };
    for (const std::size_t end : {std::size_t{40}, std::size_t{1}}) {
        // One row short of the end, which the list scrolls by.
        scroll->setValue(end == 1 ? 1 : scroll->maximum() - 1);
        ASSERT_FALSE(fullyVisible(end)) << end;
        const QPoint start = viewport->rect().center();
        const std::string carried =
            form.FileList().PathAt(static_cast<std::size_t>(List()->indexAt(start).row()) + 1);
        // The pointer goes past the edge onto the end row, and is released there.
        const QPoint onEnd(start.x(), RowCentre(end).y());
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, onEnd);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, onEnd);
        EXPECT_EQ(form.FileList().PathAt(end), carried) << end;
        EXPECT_EQ(form.FileList().SelectedRow(), end) << end;
        EXPECT_TRUE(fullyVisible(end)) << end;
    }
}

}  // namespace
}  // namespace tolvanex
