#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tolvanex {

// The rows of the file list, numbered from 1, each a source file's full path. The list may
// change between calls (rows added by a drop during a run), so callers read Count anew.
class FileRows {
  public:
    virtual ~FileRows() = default;
    virtual std::size_t Count() const = 0;
    // Raises a Failure when there is no such row.
    virtual std::string PathAt(std::size_t row) const = 0;
};

class VectorRows : public FileRows {
  public:
    VectorRows() = default;
    explicit VectorRows(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    void Add(std::string path) { paths_.push_back(std::move(path)); }
    std::size_t Count() const override { return paths_.size(); }
    std::string PathAt(std::size_t row) const override;

  private:
    std::vector<std::string> paths_;
};

}  // namespace tolvanex
