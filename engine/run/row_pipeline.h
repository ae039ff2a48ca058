#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "error_trap.h"
#include "file_ops.h"

namespace tolvanex {

// What reading one row's source and building its records gave. A failure's report is held
// back until the row's turn, so that reports come in row order whichever thread built it.
struct BuiltRow {
    bool read = false;   // the source was read whole
    bool built = false;  // and its records were built whole
    // The records: those of a large source that were built ahead wait in spilled, in order,
    // and records holds the rest.
    ScratchFile spilled;
    std::string records;
    // The records were turned into the transformed document ahead, which records holds now;
    // or the transformation failed, to be reported when the document is written.
    bool transformed = false;
    std::exception_ptr transformFailure;
    // The contacts among the records: one per record, but none for a classic record that took
    // no line of its source.
    std::size_t contacts = 0;
    // The per-file document of the records, written ahead where that worked.
    StagedDocument staged;
    std::optional<ReportDetails> report;
    // Anything that is not a std::exception, passed on to the thread that takes the row.
    std::exception_ptr abandoned;
};

// Shows a held-back report as the reporter would have shown it at once.
void ShowReport(const ReportDetails& details, const ErrorReporter& reporter);

// Builds rows 0 to count - 1 on `builders` threads and hands them over in row order: the
// taking thread is one of them, building the next row nobody has started whenever the row
// it waits for is not ready, so it rarely sleeps, and builders - 1 workers do the rest.
// Builders start a row only within a window of rows after the row taken last, and while the
// records built and not yet taken stay within a budget, so memory is bounded by the rows in
// flight, not by the run; the row to be taken next is always started. A window of many
// rows keeps the workers going while the taking thread builds a large row. The workers and
// the window also stay within the files the process may still open, as a builder and a row
// built ahead each hold some open. When no worker can be started, each row is built as it
// is taken.
class RowPipeline {
  public:
    static constexpr std::size_t kRowsAheadPerBuilder = 64;
    static constexpr std::size_t kRecordBytesAhead = std::size_t{32} << 20;
    // The files a builder holds open while it builds a row (its source, the folders it keeps,
    // a scratch file, a document being staged, and a few for the libraries), the files a row
    // built ahead holds until it is taken (its staged document and its scratch file), and the
    // files left for the rest of the program.
    static constexpr std::size_t kFilesPerBuilder = 8;
    static constexpr std::size_t kFilesPerRowAhead = 2;
    static constexpr std::size_t kFilesSpare = 32;

    // Builds one row; builder is 0 on the taking thread and 1 to builders - 1 on the
    // workers, so that a builder can keep state of its own between rows.
    using Build = std::function<BuiltRow(std::size_t row, std::size_t builder)>;
    // Whether a row may be built only in its turn, by the taking thread: a source that can
    // keep whoever opens it waiting must not hold up the end of a run that never reaches it.
    using InTurnOnly = std::function<bool(std::size_t row)>;

    RowPipeline(std::size_t count, unsigned builders, Build build, InTurnOnly inTurnOnly = {});
    // Stops the workers; rows not taken are dropped.
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // The next row in order, once it is built. Rethrows what abandoned its building.
    BuiltRow Take();

  private:
    void Work(std::size_t builder);
    BuiltRow BuildCaught(std::size_t row, std::size_t builder);
    // Whether a builder may start row next_ now; the mutex is held.
    bool MayStart() const;
    // Builds a row that a builder has claimed, or leaves it for its turn.
    std::optional<BuiltRow> BuildAhead(std::size_t row, std::size_t builder);
    // Puts a built row in its slot, or marks it left for its turn; the mutex is held.
    void Keep(std::size_t row, std::optional<BuiltRow> built);

    const std::size_t count_;
    const Build build_;
    const InTurnOnly inTurnOnly_;
    std::size_t ahead_ = 0;
    std::mutex mutex_;
    std::condition_variable built_;
    std::condition_variable room_;
    // Row r waits in slots_[r % ahead_] until it is taken; a row left for its turn waits
    // there unbuilt.
    struct Slot {
        bool claimed = false;
        std::optional<BuiltRow> built;
    };
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    // The bytes of the records built and not yet taken.
    std::size_t recordBytes_ = 0;
    // Set while the taking thread waits for its row.
    bool waiting_ = false;
    // Workers waiting for room in the window.
    std::size_t sleeping_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace tolvanex
