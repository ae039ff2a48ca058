#include "row_pipeline.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

namespace tolvanex {
namespace {

// The bytes of a row's records, in memory or waiting in its scratch file: the budget keeps
// the scratch files in flight few, too.
std::size_t RecordBytes(const BuiltRow& row) {
    return row.records.size() + static_cast<std::size_t>(row.spilled.Size());
}

// The files this process may still open: its limit less the files open now.
std::size_t FilesFree() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > std::numeric_limits<std::size_t>::max()) {
        return std::numeric_limits<std::size_t>::max();
    }
    std::size_t open = 0;
    if (DIR* files = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(files)) {
            open += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(files);
        // Less the listing's own, which is closed now.
        open -= open > 0 ? 1 : 0;
    }
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    return most > open ? most - open : 0;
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

RowPipeline::RowPipeline(std::size_t count, unsigned builders, Build build, InTurnOnly inTurnOnly)
    : count_(count), build_(std::move(build)), inTurnOnly_(std::move(inTurnOnly)) {
    const std::size_t free = FilesFree();
    const std::size_t room = free > kFilesSpare ? free - kFilesSpare : 0;
    // Each worker comes with room for a row ahead at least.
    const std::size_t workers = std::min({std::size_t{std::max(builders, 1U)} - 1, count,
                                          room / (kFilesPerBuilder + kFilesPerRowAhead)});
    ahead_ = std::clamp<std::size_t>((room - workers * kFilesPerBuilder) / kFilesPerRowAhead, 1,
                                     kRowsAheadPerBuilder * (workers + 1));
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

std::optional<BuiltRow> RowPipeline::BuildAhead(std::size_t row, std::size_t builder) {
    if (inTurnOnly_ && inTurnOnly_(row)) {
        return std::nullopt;
    }
    return BuildCaught(row, builder);
}

bool RowPipeline::MayStart() const {
    return next_ < count_ && next_ < taken_ + ahead_ &&
           (next_ == taken_ || recordBytes_ < kRecordBytesAhead);
}

void RowPipeline::Keep(std::size_t row, std::optional<BuiltRow> built) {
    Slot& slot = slots_[row % ahead_];
    slot.claimed = true;
    if (built) {
        recordBytes_ += RecordBytes(*built);
        slot.built = std::move(built);
    }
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
        std::optional<BuiltRow> built = BuildAhead(row, builder);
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
        Slot& slot = slots_[taken_ % ahead_];
        while (!slot.claimed) {
            if (MayStart()) {
                // Rather than wait for a worker, build the next row nobody has started.
                const std::size_t ahead = next_++;
                lock.unlock();
                std::optional<BuiltRow> built = BuildAhead(ahead, 0);
                lock.lock();
                Keep(ahead, std::move(built));
                continue;
            }
            waiting_ = true;
            built_.wait(lock, [&slot] { return slot.claimed; });
            waiting_ = false;
        }
        const bool inTurn = !slot.built;
        if (!inTurn) {
            row = std::move(*slot.built);
            recordBytes_ -= RecordBytes(row);
        }
        slot = Slot();
        const std::size_t turn = taken_++;
        // Sleeping workers are woken when half the window and half the budget are free, not
        // for every row taken, so that they go on in runs rather than one row at a time.
        const bool room =
            sleeping_ > 0 && next_ - taken_ <= ahead_ / 2 && recordBytes_ <= kRecordBytesAhead / 2;
        lock.unlock();
        if (room) {
            room_.notify_all();
        }
        if (inTurn) {
            row = BuildCaught(turn, 0);
        }
    }
    if (row.abandoned) {
        std::rethrow_exception(row.abandoned);
    }
    return row;
}

}  // namespace tolvanex
