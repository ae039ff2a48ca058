#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "failure.h"

namespace tolvanex {

enum class ReportForm { Full, Short };

inline constexpr std::string_view kDefaultSupportAddress = "support@tolvanex.example";

// Shows one error report and returns when the user has seen it.
using ReportSink = std::function<void(const std::string& message)>;

// The parts of one report, for a reporter that words its reports its own way.
struct ReportDetails {
    std::string description;  // without the path
    std::string path;         // the file the failure concerns; empty when none is known
    std::string_view location;
    int line = 0;
};

struct ErrorReporter {
    ReportSink show{};
    std::string supportAddress{kDefaultSupportAddress};
    // When set, it receives every report instead of show.
    std::function<void(const ReportDetails& details)> showDetails{};
};

// "DESCRIPTION: PATH" with the path shown so, or the description alone when no path is known.
std::string ReportText(std::string_view description, std::string_view path);

// The text of one report: the description, CR LF, the location text, "at line " and the
// number; the full form adds CR CR and the request to mail a screenshot.
std::string BuildReportMessage(std::string_view description, std::string_view location, int line,
                               ReportForm form, std::string_view supportAddress);

// Guards one working procedure. The procedure numbers its steps 100, 102, 104, ... and runs
// each through Step: a failure inside a step (its own, or from an operation it calls) makes
// exactly one report naming the procedure and that step's number, and the procedure goes
// on with its next step. Only std::exception failures are trapped; anything else (the
// window abandoning a run when it closes) passes through. A reporter with neither show nor
// showDetails is refused here with std::invalid_argument, before any step runs.
class ErrorTrap {
  public:
    ErrorTrap(std::string_view location, ReportForm form, const ErrorReporter& reporter);

    // The file that the steps from now on concern: running out of memory, which names no
    // file of its own, is reported as concerning it.
    void Concerning(std::string path) { concerning_ = std::move(path); }

    // Returns true when the step ran to its end.
    template <typename StepBody>
    bool Step(int line, StepBody&& body) {
        try {
            body();
            return true;
        } catch (const std::exception&) {
            Report(line);
            return false;
        }
    }

  private:
    void Report(int line) const;

    std::string_view location_;
    ReportForm form_;
    const ErrorReporter& reporter_;
    std::string concerning_;
};

}  // namespace tolvanex
