#include "file_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

namespace tolvanex {

DragScroll DragScrollFor(int y, int visibleHeight) {
    constexpr int kDeadBand = 60;
    const int bandTop = visibleHeight / 2 - kDeadBand / 2;
    if (y < bandTop) {
        return DragScroll::RowAbove;
    }
    if (y >= bandTop + kDeadBand) {
        return DragScroll::RowBelow;
    }
    return DragScroll::None;
}

FileListView::FileListView(ListWindowHooks window, std::optional<QCursor> dragPicture,
                           QWidget* parent)
    : QTreeView(parent), window_(std::move(window)), dragPicture_(std::move(dragPicture)) {
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling while a row is carried follows DragScrollFor alone.
    setAutoScroll(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setToolTip(QString::fromLatin1(kFileListHint));
    viewport()->setMouseTracking(true);
}

std::optional<std::size_t> FileListView::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(selected.first().row()) + 1;
}

void FileListView::BuildColumn(const QString& header, int width) {
    model_.SetColumnHeader(header);
    setColumnWidth(0, width);
}

void FileListView::RemoveSelectedRow() {
    if (window_.isBusy() || Count() == 0) {
        return;
    }
    if (const std::optional<std::size_t> row = SelectedRow()) {
        RemoveAt(*row);
    }
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete) {
        QTreeView::keyPressEvent(event);
        return;
    }
    RemoveSelectedRow();
    event->accept();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    RemoveSelectedRow();
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    rowDragActive_ = true;
    QTreeView::mousePressEvent(event);
    const QModelIndex pressed = indexAt(event->position().toPoint());
    if (!pressed.isValid()) {
        return;
    }
    if (dragPicture_) {
        viewport()->setCursor(*dragPicture_);
    }
    draggedRow_ = pressed;
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    window_.pointerMoved();
    if (!rowDragActive_) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    CarryDraggedPath(event->position().toPoint());
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    rowDragActive_ = false;
    viewport()->unsetCursor();
    QTreeView::mouseReleaseEvent(event);
}

void FileListView::CarryDraggedPath(const QPoint& position) {
    const QModelIndex under = indexAt(position);
    if (!draggedRow_.isValid() || !under.isValid()) {
        return;
    }
    const std::size_t from = static_cast<std::size_t>(draggedRow_.row()) + 1;
    const std::size_t to = static_cast<std::size_t>(under.row()) + 1;
    // Also true over the dragged row itself: nothing moves until another path is reached.
    if (model_.PathAt(from) == model_.PathAt(to)) {
        return;
    }
    model_.SwapPaths(from, to);
    selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect);
    draggedRow_ = under;
    switch (DragScrollFor(position.y(), viewport()->height())) {
        case DragScroll::RowAbove:
            if (to > 1) {
                scrollTo(model_.index(static_cast<int>(to) - 2));
            }
            break;
        case DragScroll::RowBelow:
            if (to < Count()) {
                scrollTo(model_.index(static_cast<int>(to)));
            }
            break;
        case DragScroll::None:
            break;
    }
}

}  // namespace tolvanex
