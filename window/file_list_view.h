#pragma once

#include <QCursor>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_list_model.h"

class QMimeData;

namespace tolvanex {

inline constexpr char kFileListHint[] =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
    "of window to reveal full names.";

// Where a row drag scrolls, for a pointer at height y in a visible area of the given
// height: a dead band of 60 pixels is centred on the middle of that area; above it the
// row above the pointer is brought into view, below it the row below.
enum class DragScroll { RowAbove, None, RowBelow };
DragScroll DragScrollFor(int y, int visibleHeight);

// The native paths of a file list dragged from a file manager (text/uri-list naming local
// files only), in the order the data lists them, byte for byte as the URLs spell them (a
// name that is not UTF-8 keeps its bytes); nullopt for any other data, which the list
// refuses.
std::optional<std::vector<std::string>> DroppedFiles(const QMimeData& data);

// What the list needs of the window around it. Every member must be set: the list raises
// std::invalid_argument when it is built with one missing.
struct ListWindowHooks {
    // True while the window's hourglass shows: nothing is removed then.
    std::function<bool()> isBusy;
    // The pointer moved over the list: the window drops the hand that its buttons show.
    std::function<void()> pointerMoved;
    // Files or folders were dropped on the list, busy or not.
    std::function<void(std::vector<std::string> paths)> filesDropped;
};

// The file list: one column of full paths in report view. The Delete key and a
// double-click remove the selected row; pressing a row and moving the pointer carries that
// row's path along, swapping it with each row it passes over, also the rows that one move
// skips, so the dragged row ends in its new place with the others in their order. Alt+Up
// and Alt+Down move the selected row one place. Rows are reordered by this mouse and key
// handling alone, never by a Qt drag, so dropping files from outside stays free for the
// program's drop handling: a file list is taken, as a copy, and anything else refused.
// The current row is always scrolled into view, except while a row is carried, when the
// scrolling follows DragScrollFor.
class FileListView final : public QTreeView {
  public:
    // dragPicture: the list's pointer while a row is carried; none keeps the arrow.
    FileListView(ListWindowHooks window, std::optional<QCursor> dragPicture,
                 QWidget* parent = nullptr);

    void Add(std::string path) { model_.Add(std::move(path)); }
    // Adds the path unless a row holds it already: what the user adds is listed once.
    void AddOnce(std::string path) { model_.AddOnce(std::move(path)); }
    std::size_t Count() const { return model_.Count(); }
    std::string PathAt(std::size_t row) const { return model_.PathAt(row); }
    void RemoveAt(std::size_t row) { model_.RemoveAt(row); }
    void Clear() { model_.Clear(); }
    // The row that has the selection, numbered from 1.
    std::optional<std::size_t> SelectedRow() const;
    const FileRows& Rows() const { return model_; }

    void BuildColumn(const QString& header, int width);

    // The Delete key and double-click: removes the selected row unless the window is busy.
    void RemoveSelectedRow();
    // Alt+Up and Alt+Down: swaps the selected row with the one above (-1) or below (+1),
    // which then is the selected row.
    void MoveSelectedRow(int step);

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CarryDraggedPath(const QPoint& position);
    // One step of a carry: the dragged path moves onto the next row, which then carries it;
    // true when the two paths differed, so that something moved.
    bool CarryOnto(const QModelIndex& row);

    FileListModel model_;
    ListWindowHooks window_;
    std::optional<QCursor> dragPicture_;
    // From a press on the list to the next release on it.
    bool rowDragActive_ = false;
    // The row that carries the dragged path; kept across drags, invalid once its row goes.
    QPersistentModelIndex draggedRow_;
};

}  // namespace tolvanex
