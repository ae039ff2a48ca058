#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvanex {

// A failure raised by the program's own steps; its text is the description the
// error report shows.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raises a Failure that describes errno the way the platform words it.
[[noreturn]] void ThrowErrno(int error);

enum class ReportForm { Full, Short };

inline constexpr std::string_view kDefaultSupportAddress = "support@tolvanex.example";

// Shows one error report and returns when the user has seen it.
using ReportSink = std::function<void(const std::string& message)>;

struct ErrorReporter {
    ReportSink show;
    std::string supportAddress{kDefaultSupportAddress};
};

// The text of one report: the description, CR LF, the location text, "at line " and the
// number; the full form adds CR CR and the request to mail a screenshot.
std::string BuildReportMessage(std::string_view description, std::string_view location, int line,
                               ReportForm form, std::string_view supportAddress);

// Guards one working procedure. The procedure numbers its steps 100, 102, 104, ... and runs
// each through Step: a failure inside a step (its own, or from an operation it calls) makes
// exactly one report naming the procedure and that step's number, and the procedure goes
// on with its next step. Only std::exception failures are trapped; anything else (the
// window abandoning a run when it closes) passes through.
class ErrorTrap {
  public:
    ErrorTrap(std::string_view location, ReportForm form, const ErrorReporter& reporter)
        : location_(location), form_(form), reporter_(reporter) {}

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
};

}  // namespace tolvanex
