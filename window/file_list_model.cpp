#include "file_list_model.h"

#include <utility>

#include "error_trap.h"
#include "native_text.h"

namespace tolvanex {

void FileListModel::Add(std::string path) {
    const int row = static_cast<int>(paths_.size());
    beginInsertRows(QModelIndex(), row, row);
    ++listed_[path];
    paths_.push_back(std::move(path));
    endInsertRows();
}

bool FileListModel::AddOnce(std::string path) {
    if (listed_.count(path) != 0) {
        return false;
    }
    Add(std::move(path));
    return true;
}

std::string FileListModel::PathAt(std::size_t row) const {
    CheckRow(row);
    return paths_[row - 1];
}

void FileListModel::RemoveAt(std::size_t row) {
    CheckRow(row);
    const int index = static_cast<int>(row - 1);
    beginRemoveRows(QModelIndex(), index, index);
    const auto listed = listed_.find(paths_[row - 1]);
    if (--listed->second == 0) {
        listed_.erase(listed);
    }
    paths_.erase(paths_.begin() + index);
    endRemoveRows();
}

void FileListModel::Clear() {
    beginResetModel();
    paths_.clear();
    listed_.clear();
    endResetModel();
}

void FileListModel::SwapPaths(std::size_t first, std::size_t second) {
    CheckRow(first);
    CheckRow(second);
    std::swap(paths_[first - 1], paths_[second - 1]);
    const QModelIndex a = index(static_cast<int>(first - 1));
    const QModelIndex b = index(static_cast<int>(second - 1));
    emit dataChanged(a, a, {Qt::DisplayRole});
    emit dataChanged(b, b, {Qt::DisplayRole});
}

void FileListModel::SetColumnHeader(const QString& header) {
    header_ = header;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // The whole path is the row's tool tip too, for a row too long to show whole.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) ||
        !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    return FromNative(paths_[static_cast<std::size_t>(index.row())]);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return header_;
}

void FileListModel::CheckRow(std::size_t row) const {
    if (row < 1 || row > paths_.size()) {
        throw Failure("Index out of bounds");
    }
}

}  // namespace tolvanex
