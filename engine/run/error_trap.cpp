/*
 * Turns the exception being handled into one report. It describes the failure, finds the file it
 * concerns, and then either hands the parts to the reporter's details hook or builds the worded
 * message for show.
 */
#include "error_trap.h"

#include <system_error>

namespace tolvanex {
namespace {

struct Described {
    std::string description;
    std::string path;
    bool outOfMemory = false;
};

// The description of the exception being handled, and the file it concerns.
Described DescribeCurrentException() {
    // Rethrows the current exception to sort it by type. It is called only from Step's catch of
    // std::exception, so one of these handlers always matches.
    try {
        throw;
    } catch (const Failure& failure) {
        return {failure.Description(), failure.Path()};
    } catch (const std::system_error& error) {
        // filesystem_error's what() adds the operation and the paths; the report wants the
        // platform's plain wording.
        return {error.code().message(), {}};
    } catch (const std::bad_alloc&) {
        // Running out of memory carries no path, so Report takes the path last set through
        // Concerning.
        return {"Out of memory", {}, true};
    } catch (const std::exception& error) {
        return {error.what(), {}};
    }
}

}  // namespace

std::string ReportText(std::string_view description, std::string_view path) {
    if (path.empty()) {
        return std::string(description);
    }
    return std::string(description) + ": " + Printable(path);
}

std::string BuildReportMessage(std::string_view description, std::string_view location, int line,
                               ReportForm form, std::string_view supportAddress) {
    std::string message;
    message.append(description).append("\r\n").append(location).append("at line ");
    message.append(std::to_string(line));
    if (form == ReportForm::Full) {
        message.append("\r\rPlease email screenshot of this message to ").append(supportAddress);
    }
    return message;
}

ErrorTrap::ErrorTrap(std::string_view location, ReportForm form, const ErrorReporter& reporter)
    : location_(location), form_(form), reporter_(reporter) {
    // Refused here so that Report, which calls show whenever showDetails is empty, never calls an
    // empty hook.
    if (!reporter_.show && !reporter_.showDetails) {
        std::string_view place = location_;
        while (!place.empty() && place.back() == ' ') {
            place.remove_suffix(1);
        }
        throw std::invalid_argument("ErrorTrap " + std::string(place) +
                                    ": the reporter has neither show nor showDetails");
    }
}

void ErrorTrap::Report(int line) const {
    Described described = DescribeCurrentException();
    if (described.outOfMemory) {
        described.path = concerning_;
    }
    // showDetails takes precedence, so when both hooks are set, show is never called.
    if (reporter_.showDetails) {
        reporter_.showDetails({described.description, described.path, location_, line});
        return;
    }
    reporter_.show(BuildReportMessage(ReportText(described.description, described.path), location_,
                                      line, form_, reporter_.supportAddress));
}

}  // namespace tolvanex
