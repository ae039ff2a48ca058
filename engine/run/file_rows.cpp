#include "file_rows.h"

#include "error_trap.h"

namespace tolvanex {

std::string VectorRows::PathAt(std::size_t row) const {
    if (row < 1 || row > paths_.size()) {
        throw Failure("Index out of bounds");
    }
    return paths_[row - 1];
}

}  // namespace tolvanex
