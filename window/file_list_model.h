#pragma once

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_rows.h"

namespace tolvanex {

// The rows of the file list: one full path per row, in insertion order, kept exactly as
// added; Add allows duplicates, AddOnce does not. Rows are numbered from 1 here and in FileRows,
// from 0 in Qt's model indexes. Add, Count, PathAt and the swap take constant time; RemoveAt moves
// the rows behind the removed one up.
class FileListModel final : public QAbstractListModel, public FileRows {
  public:
    using QAbstractListModel::QAbstractListModel;

    void Add(std::string path);
    // Adds the path unless a row holds it already; true when added.
    bool AddOnce(std::string path);
    std::size_t Count() const override { return paths_.size(); }
    // Both raise a Failure "Index out of bounds" when there is no such row.
    std::string PathAt(std::size_t row) const override;
    void RemoveAt(std::size_t row);
    void Clear();
    // Exchanges the paths of two existing rows.
    void SwapPaths(std::size_t first, std::size_t second);

    // The header of the one column; empty until the window builds it.
    void SetColumnHeader(const QString& header);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void CheckRow(std::size_t row) const;

    std::vector<std::string> paths_;
    // How many rows hold each path.
    std::unordered_map<std::string, std::size_t> listed_;
    QString header_;
};

}  // namespace tolvanex
