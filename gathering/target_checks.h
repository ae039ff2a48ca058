#pragma once

#include <string>

#include "conversion.h"
#include "file_rows.h"

namespace tolvanex {

// Which check refused a run's targets before anything was written.
enum class TargetRefusal {
    None,
    // Two rows of a per-file run would write the same file.
    TwoRowsOneTarget,
    // A row of a per-file run would write over a source of the run.
    PerFileOverASource,
    // The combined document would write over a source of the run.
    CombinedOverASource,
};

// What the checks found: the target path as the run would write it and the source path of
// the row that writes it (for TwoRowsOneTarget the later row; earlierSource is the first).
struct TargetCheck {
    TargetRefusal refusal = TargetRefusal::None;
    std::string target;
    std::string source;
    std::string earlierSource;

    explicit operator bool() const { return refusal == TargetRefusal::None; }
};

// Two paths name one file when the file exists under both with one device and inode (a hard
// link, a symbolic link, another spelling); a file that does not exist yet is told by its
// folder's identity and its name. Each path costs one status request.

// A per-file run where two rows would write the same file, or a row would write over a
// source of the run, is refused before anything is written. The targets' names end in the
// extension of the run's format.
TargetCheck CheckTargets(const FileRows& rows, const OutputPlace& place,
                         std::string_view extension);

// A combined document that would replace one of its own sources is refused likewise.
TargetCheck CheckCombinedTarget(const FileRows& rows, const std::string& target);

}  // namespace tolvanex
