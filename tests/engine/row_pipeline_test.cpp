#include "row_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "error_trap.h"

namespace tolvanex {
namespace {

struct Abandon {};

TEST(RowPipeline, HandsOverEveryRowInOrderWithinItsWindow) {
    constexpr std::size_t kRows = 200;
    constexpr unsigned kThreads = 4;
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> furthestAhead{0};
    RowPipeline pipeline(kRows, kThreads, [&](std::size_t row, std::size_t) {
        std::size_t ahead = row - std::min(row, taken.load());
        for (std::size_t seen = furthestAhead.load();
             ahead > seen && !furthestAhead.compare_exchange_weak(seen, ahead);) {
        }
        // Later rows of a few finish before earlier ones.
        std::this_thread::sleep_for(std::chrono::microseconds((kRows - row) % 7 * 50));
        BuiltRow built;
        built.read = built.built = true;
        built.records = std::to_string(row);
        return built;
    });
    for (std::size_t row = 0; row < kRows; ++row) {
        EXPECT_EQ(pipeline.Take().records, std::to_string(row));
        taken = row + 1;
    }
    EXPECT_LE(furthestAhead.load(), RowPipeline::kRowsAheadPerBuilder * kThreads);
}

// While the row it waits for is not ready, the taking thread builds later rows itself, as
// builder 0; each worker builds as one builder of its own on one thread of its own.
TEST(RowPipeline, TakingThreadBuildsWhileItsRowIsNotReady) {
    constexpr std::size_t kRows = 60;
    constexpr unsigned kBuilders = 3;
    std::mutex mutex;
    std::vector<std::size_t> builderOf(kRows, kBuilders);
    std::vector<std::set<std::thread::id>> threadsOf(kBuilders);
    RowPipeline pipeline(kRows, kBuilders, [&](std::size_t row, std::size_t builder) {
        if (builder != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::lock_guard<std::mutex> lock(mutex);
        builderOf.at(row) = builder;
        threadsOf.at(builder).insert(std::this_thread::get_id());
        BuiltRow built;
        built.records = std::to_string(row);
        return built;
    });
    for (std::size_t row = 0; row < kRows; ++row) {
        EXPECT_EQ(pipeline.Take().records, std::to_string(row));
    }
    EXPECT_EQ(threadsOf[0], std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_GT(std::count(builderOf.begin(), builderOf.end(), 0U), 0);
    std::set<std::thread::id> workers;
    for (std::size_t builder = 1; builder < kBuilders; ++builder) {
        EXPECT_LE(threadsOf[builder].size(), 1U);
        workers.insert(threadsOf[builder].begin(), threadsOf[builder].end());
    }
    EXPECT_EQ(workers.count(std::this_thread::get_id()), 0U);
    EXPECT_EQ(std::count(builderOf.begin(), builderOf.end(), kBuilders), 0);
}

// Rows with large records are started only while the records built and not taken stay
// within the budget, however many rows the window holds; the row to be taken next is
// always started, so a row larger than the budget passes too.
TEST(RowPipeline, KeepsTheRecordsAheadWithinTheirBudget) {
    constexpr std::size_t kRows = 24;
    constexpr unsigned kBuilders = 3;
    std::mutex mutex;
    std::size_t built = 0;
    std::size_t taken = 0;
    std::size_t mostAhead = 0;
    RowPipeline pipeline(kRows, kBuilders, [&](std::size_t row, std::size_t) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            mostAhead = std::max(mostAhead, built - taken);
        }
        BuiltRow result;
        // Every fifth record alone is larger than the budget.
        result.records.assign(
            row % 5 == 0 ? RowPipeline::kRecordBytesAhead + 1 : RowPipeline::kRecordBytesAhead / 2,
            static_cast<char>('a' + row % 26));
        const std::lock_guard<std::mutex> lock(mutex);
        ++built;
        return result;
    });
    for (std::size_t row = 0; row < kRows; ++row) {
        // The taking thread is slow, so that the workers would run far ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const BuiltRow taking = pipeline.Take();
        EXPECT_EQ(taking.records.front(), static_cast<char>('a' + row % 26));
        const std::lock_guard<std::mutex> lock(mutex);
        ++taken;
    }
    // When a row starts, less than a budget's worth waits (at most one of these records),
    // and a few more that builders finished in the meantime; without the budget, the
    // workers would run the whole window ahead.
    EXPECT_LE(mostAhead, 2 * kBuilders) << mostAhead;
}

// A worker that has built records ahead up to their budget waits; taking the row frees the
// budget and wakes it, and it builds the rows after that one. The taking thread waits for the
// worker here rather than building the next row itself, with a deadline so that a worker that
// is never woken fails the test instead of stalling it.
TEST(RowPipeline, AWorkerStalledOnTheBudgetBuildsAgainOnceTheRowIsTaken) {
    constexpr std::size_t kRows = 3;
    constexpr std::size_t kNobody = 99;
    std::mutex mutex;
    std::condition_variable built;
    std::vector<std::size_t> builderOf(kRows, kNobody);
    RowPipeline pipeline(kRows, 2, [&](std::size_t row, std::size_t builder) {
        BuiltRow result;
        // The first row's records alone fill the budget.
        result.records.assign(row == 0 ? RowPipeline::kRecordBytesAhead : 1,
                              static_cast<char>('a' + row));
        {
            const std::lock_guard<std::mutex> lock(mutex);
            builderOf[row] = builder;
        }
        built.notify_all();
        return result;
    });
    const auto builderOfRow = [&](std::size_t row) {
        std::unique_lock<std::mutex> lock(mutex);
        built.wait_for(lock, std::chrono::seconds(10), [&] { return builderOf[row] != kNobody; });
        return builderOf[row];
    };
    // Nothing is taken yet, so the worker builds the first row and stops there.
    ASSERT_EQ(builderOfRow(0), 1U);
    // Time for the worker to find the budget full and fall asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(builderOf[1], kNobody);
    }
    EXPECT_EQ(pipeline.Take().records, std::string(RowPipeline::kRecordBytesAhead, 'a'));
    EXPECT_EQ(builderOfRow(1), 1U) << "the worker was not woken";
    EXPECT_EQ(pipeline.Take().records, "b");
    EXPECT_EQ(pipeline.Take().records, "c");
}

TEST(RowPipeline, PassesOnWhatAbandonedARowAndStopsWithRowsLeft) {
    RowPipeline pipeline(50, 3, [](std::size_t row, std::size_t) -> BuiltRow {
        if (row == 1) {
            throw Abandon();
        }
        return BuiltRow();
    });
    EXPECT_NO_THROW(pipeline.Take());
    EXPECT_THROW(pipeline.Take(), Abandon);
    EXPECT_NO_THROW(pipeline.Take());
}

// A row that may be built only in its turn is built by the taking thread when it is taken,
// never ahead of it; one whose turn never comes is never built.
TEST(RowPipeline, BuildsARowLeftForItsTurnOnlyWhenItIsTaken) {
    constexpr std::size_t kRows = 40;
    constexpr std::size_t kTaken = 30;
    const auto inTurnOnly = [](std::size_t row) { return row % 10 == 5; };
    std::mutex mutex;
    std::vector<std::thread::id> builtOn(kRows);
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> builtAhead{false};
    {
        RowPipeline pipeline(
            kRows, 4,
            [&](std::size_t row, std::size_t) {
                if (inTurnOnly(row) && row != taken.load()) {
                    builtAhead = true;
                }
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    builtOn[row] = std::this_thread::get_id();
                }
                BuiltRow built;
                built.records = std::to_string(row);
                return built;
            },
            inTurnOnly);
        for (std::size_t row = 0; row < kTaken; ++row) {
            EXPECT_EQ(pipeline.Take().records, std::to_string(row));
            taken = row + 1;
        }
    }
    EXPECT_FALSE(builtAhead.load());
    for (const std::size_t row : {5, 15, 25}) {
        EXPECT_EQ(builtOn[row], std::this_thread::get_id()) << row;
    }
    EXPECT_EQ(builtOn[35], std::thread::id());
}

// A report held back by a row reads as the trap would have shown it at once.
TEST(ShowReport, ShowsAHeldReportAsTheTrapWould) {
    for (const bool details : {false, true}) {
        std::vector<std::string> shown;
        ErrorReporter reporter;
        reporter.supportAddress = "help@example.org";
        reporter.show = [&shown](const std::string& message) { shown.push_back(message); };
        if (details) {
            reporter.showDetails = [&shown](const ReportDetails& d) {
                shown.push_back(d.description + "|" + d.path + "|" + std::string(d.location) + "|" +
                                std::to_string(d.line));
            };
        }
        std::optional<ReportDetails> held;
        ErrorReporter holding;
        holding.showDetails = [&held](const ReportDetails& d) { held = d; };
        for (const ErrorReporter* to : {&reporter, &holding}) {
            ErrorTrap trap("Place", ReportForm::Full, *to);
            trap.Step(112, [] { throw Failure("Not a regular file", "/tmp/p.vcf"); });
        }
        ASSERT_TRUE(held);
        ShowReport(*held, reporter);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_NE(shown[0].find("/tmp/p.vcf"), std::string::npos) << shown[0];
    }
}

}  // namespace
}  // namespace tolvanex
