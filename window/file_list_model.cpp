#include "file_list_model.h"

#include <utility>

#include "error_trap.h"
#include "native_text.h"

namespace tolvanex {

void FileListModel::Add(std::string path) {
    const int row = static_cast<int>(paths_.size());
    beginInsertRows(QModelIndex(), row, row);
    paths_.push_back(std::move(path));
    endInsertRows();
}

std::string FileListModel::PathAt(std::size_t row) const {
    CheckRow(row);
    return paths_[row - 1];
}

void FileListModel::RemoveAt(std::size_t row) {
    CheckRow(row);
    const int index = static_cast<int>(row - 1);
    beginRemoveRows(QModelIndex(), index, index);
    paths_.erase(paths_.begin() + index);
    endRemoveRows();
}

void FileListModel::Clear() {
    beginResetModel();
    paths_.clear();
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
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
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
