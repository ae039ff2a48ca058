#include "row_pipeline.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tolvanex {
namespace {

// The bytes of a row's records, in memory or waiting in its scratch file: the budget keeps
// the scratch files in flight few, too.
std::size_t RecordBytes(const BuiltRow& row) {
    return row.records.size() + static_cast<std::size_t>(row.spilled.Size());
}

}  // namespace

void ShowReport(const ReportDetails& details, const ErrorReporter& reporter) {
    if (reporter.showDetails) {
        reporter.showDetails(details);
        return;
    }
    reporter.show(BuildReportMessage(ReportText(details.description, details.path),
                                     details.location, details.line, ReportForm::Full,
                                     reporter.supportAddress));
}

RowPipeline::RowPipeline(std::size_t count, unsigned builders, Build build)
    : count_(count), build_(std::move(build)) {
    const std::size_t workers = std::min<std::size_t>(std::max(builders, 1U) - 1, count);
    ahead_ = kRowsAheadPerBuilder * (workers + 1);
    slots_.resize(ahead_);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back(&RowPipeline::Work, this, i + 1);
        } catch (const std::system_error&) {
            // The workers that did start carry the run with the taking thread.
            break;
        }
    }
}

RowPipeline::~RowPipeline() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

BuiltRow RowPipeline::BuildCaught(std::size_t row, std::size_t builder) {
    try {
        return build_(row, builder);
    } catch (...) {
        BuiltRow built;
        built.abandoned = std::current_exception();
        return built;
    }
}

bool RowPipeline::MayStart() const {
    return next_ < count_ && next_ < taken_ + ahead_ &&
           (next_ == taken_ || recordBytes_ < kRecordBytesAhead);
}

void RowPipeline::Keep(std::size_t row, BuiltRow built) {
    recordBytes_ += RecordBytes(built);
    slots_[row % ahead_] = std::move(built);
}

void RowPipeline::Work(std::size_t builder) {
    for (;;) {
        std::size_t row = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleeping_;
            room_.wait(lock, [this] { return stopping_ || next_ >= count_ || MayStart(); });
            --sleeping_;
            if (stopping_ || next_ >= count_) {
                return;
            }
            row = next_++;
        }
        BuiltRow built = BuildCaught(row, builder);
        bool wanted = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Keep(row, std::move(built));
            wanted = row == taken_ && waiting_;
        }
        if (wanted) {
            built_.notify_one();
        }
    }
}

BuiltRow RowPipeline::Take() {
    BuiltRow row;
    if (workers_.empty()) {
        row = BuildCaught(taken_++, 0);
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<BuiltRow>& slot = slots_[taken_ % ahead_];
        while (!slot) {
            if (MayStart()) {
                // Rather than wait for a worker, build the next row nobody has started.
                const std::size_t ahead = next_++;
                lock.unlock();
                BuiltRow built = BuildCaught(ahead, 0);
                lock.lock();
                Keep(ahead, std::move(built));
                continue;
            }
            waiting_ = true;
            built_.wait(lock, [&slot] { return slot.has_value(); });
            waiting_ = false;
        }
        row = std::move(*slot);
        slot.reset();
        recordBytes_ -= RecordBytes(row);
        ++taken_;
        // Sleeping workers are woken when half the window and half the budget are free, not
        // for every row taken, so that they go on in runs rather than one row at a time.
        const bool room =
            sleeping_ > 0 && next_ - taken_ <= ahead_ / 2 && recordBytes_ <= kRecordBytesAhead / 2;
        lock.unlock();
        if (room) {
            room_.notify_all();
        }
    }
    if (row.abandoned) {
        std::rethrow_exception(row.abandoned);
    }
    return row;
}

}  // namespace tolvanex
