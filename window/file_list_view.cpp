#include "file_list_view.h"

#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "native_text.h"
#include "paths.h"

namespace tolvanex {
namespace {

// A drop is always taken as a copy: were the list to accept the move that a drag proposes
// (Shift held), the file manager would delete the files it dragged.
bool CanTakeAsCopy(const QDropEvent& event) {
    return DroppedFiles(*event.mimeData()) && (event.possibleActions() & Qt::CopyAction);
}

void AcceptAsCopyOrRefuse(QDropEvent* event) {
    if (!CanTakeAsCopy(*event)) {
        // An ignored drag shows the refusing pointer.
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder(bytes);
    return !decoder.hasError();
}

}  // namespace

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

std::optional<std::vector<std::string>> DroppedFiles(const QMimeData& data) {
    std::vector<std::string> paths;
    // text/uri-list: one URL a line; a line that starts with "#" is a comment.
    for (const QByteArray& line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text.startsWith('#')) {
            continue;
        }
        QUrl url = QUrl::fromEncoded(text);
        // "localhost" names this machine, as no host does.
        if (url.host() == u"localhost") {
            url.setHost(QString());
        }
        const QString local = url.toLocalFile();
        if (local.isEmpty()) {
            return std::nullopt;
        }
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (IsUtf8(bytes)) {
            paths.push_back(ToNative(QDir::toNativeSeparators(local)));
            continue;
        }
        // A name that is not UTF-8 (Linux allows any bytes) keeps its bytes, which as text
        // would have become replacement characters. A file on another host is named as the
        // platform names a share.
        std::string path = bytes.toStdString();
        if (const QString host = url.host(); !host.isEmpty()) {
            path = "//" + host.toStdString() + path;
        }
        std::replace(path.begin(), path.end(), '/', kNativeSeparator);
        paths.push_back(std::move(path));
    }
    if (paths.empty()) {
        return std::nullopt;
    }
    return paths;
}

FileListView::FileListView(ListWindowHooks window, std::optional<QCursor> dragPicture,
                           QWidget* parent)
    : QTreeView(parent), window_(std::move(window)), dragPicture_(std::move(dragPicture)) {
    if (!window_.isBusy || !window_.pointerMoved || !window_.filesDropped) {
        throw std::invalid_argument("FileListView: every window hook must be set");
    }
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // A long path keeps its file name in sight: the rows of a deep folder differ at its end.
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling while a row is carried follows DragScrollFor alone.
    setAutoScroll(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setToolTip(QString::fromLatin1(kFileListHint));
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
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

void FileListView::MoveSelectedRow(int step) {
    const std::optional<std::size_t> row = SelectedRow();
    if (!row) {
        return;
    }
    const std::size_t target = *row + static_cast<std::size_t>(step);
    if (target < 1 || target > Count()) {
        return;
    }
    model_.SwapPaths(*row, target);
    selectionModel()->setCurrentIndex(model_.index(static_cast<int>(target) - 1),
                                      QItemSelectionModel::ClearAndSelect);
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (current.isValid() && !rowDragActive_) {
        scrollTo(current);
    }
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    const bool alt = (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    if (event->key() == Qt::Key_Delete) {
        RemoveSelectedRow();
    } else if (alt && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        MoveSelectedRow(event->key() == Qt::Key_Up ? -1 : 1);
    } else {
        QTreeView::keyPressEvent(event);
        return;
    }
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

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    AcceptAsCopyOrRefuse(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    AcceptAsCopyOrRefuse(event);
}

void FileListView::dropEvent(QDropEvent* event) {
    AcceptAsCopyOrRefuse(event);
    if (event->isAccepted()) {
        window_.filesDropped(*DroppedFiles(*event->mimeData()));
    }
}

// A move that skips rows (a quick drag, or the list scrolled under a still pointer) carries
// the path over every row in between, in order, as a slow drag would.
void FileListView::CarryDraggedPath(const QPoint& position) {
    const QModelIndex under = indexAt(position);
    if (!draggedRow_.isValid() || !under.isValid()) {
        return;
    }
    const int step = under.row() < draggedRow_.row() ? -1 : 1;
    bool carried = false;
    for (int row = draggedRow_.row(); row != under.row();) {
        row += step;
        carried = CarryOnto(model_.index(row)) || carried;
    }
    if (!carried) {
        return;
    }
    // At either end of the list there is no next row: the carried row itself comes into
    // view, which the pointer beyond the list's edge may have left out of it.
    switch (DragScrollFor(position.y(), viewport()->height())) {
        case DragScroll::RowAbove:
            scrollTo(model_.index(std::max(under.row() - 1, 0)));
            break;
        case DragScroll::RowBelow:
            scrollTo(model_.index(std::min(under.row() + 1, model_.rowCount() - 1)));
            break;
        case DragScroll::None:
            break;
    }
}

bool FileListView::CarryOnto(const QModelIndex& row) {
    const std::size_t from = static_cast<std::size_t>(draggedRow_.row()) + 1;
    const std::size_t to = static_cast<std::size_t>(row.row()) + 1;
    // A row with the same path takes the carried path without any visible change; the
    // carry goes on from there, so the rows behind it keep their order.
    const bool swapped = model_.PathAt(from) != model_.PathAt(to);
    if (swapped) {
        model_.SwapPaths(from, to);
    }
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    draggedRow_ = row;
    return swapped;
}

}  // namespace tolvanex
