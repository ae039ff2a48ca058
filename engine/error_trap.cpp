#include "error_trap.h"

#include <cstring>
#include <system_error>

namespace tolvanex {
namespace {

// The description of the exception being handled.
std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const std::system_error& error) {
        // filesystem_error's what() adds the operation and the paths; the report wants the
        // platform's plain wording.
        return error.code().message();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace

void ThrowErrno(int error) {
    throw Failure(std::strerror(error));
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

void ErrorTrap::Report(int line) const {
    reporter_.show(BuildReportMessage(DescribeCurrentException(), location_, line, form_,
                                      reporter_.supportAddress));
}

}  // namespace tolvanex
