/*
 * Tests building error report text and ErrorTrap, which runs numbered steps and turns a thrown
 * Failure or std::filesystem error into a report naming the location and line, then lets later
 * steps run. Reports go to an ErrorReporter through show, which gets the built message, or
 * showDetails, which gets its parts; a reporter with neither is refused when the trap is built.
 * Any other exception type passes through unreported.
 */
#include "error_trap.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "error_locations.h"

namespace tolvanex {
namespace {

TEST(ErrorReport, FullAndShortForms) {
    // The full form adds the screenshot request after a bare "\r\r"; the short form ends at the
    // line number.
    EXPECT_EQ(BuildReportMessage("Division by zero", location::kPushButton2Click, 146,
                                 ReportForm::Full, "help@example.org"),
              "Division by zero\r\nin Tolvanex2021/08/31.Form1.PushButton2_Click at line 146"
              "\r\rPlease email screenshot of this message to help@example.org");
    EXPECT_EQ(BuildReportMessage("Path not found", location::kPushButton9Click, 104,
                                 ReportForm::Short, "help@example.org"),
              "Path not found\r\nin Tolvanex2021/08/31.Form1.PushButton9_Click at line 104");
}

TEST(ErrorTrap, ReportsEachFailedStepOnceAndGoesOn) {
    std::vector<std::string> reports;
    ErrorReporter reporter;
    reporter.show = [&reports](const std::string& m) { reports.push_back(m); };
    ErrorTrap trap(location::kConvertVCFFileToXML, ReportForm::Short, reporter);
    std::vector<int> ran;
    EXPECT_TRUE(trap.Step(100, [&] { ran.push_back(100); }));
    EXPECT_FALSE(trap.Step(102, [&] { throw Failure("Bad file name"); }));
    // Only the error code's message reaches the report, not the whole text of the thrown
    // filesystem error.
    EXPECT_FALSE(trap.Step(
        104, [&] { static_cast<void>(std::filesystem::file_size("/nonexistent/tolvanex/x")); }));
    EXPECT_TRUE(trap.Step(106, [&] { ran.push_back(106); }));
    // Step 106 still runs after steps 102 and 104 failed.
    EXPECT_EQ(ran, (std::vector<int>{100, 106}));
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "Bad file name\r\nin Tolvanex2021/08/31.modVCF.ConvertVCFFileToXML "
                           "at line 102",
                           "No such file or directory\r\nin "
                           "Tolvanex2021/08/31.modVCF.ConvertVCFFileToXML at line 104"}));
}

TEST(ErrorTrap, LetsAnAbandonedRunPassThrough) {
    struct Abandoned {};
    int reports = 0;
    ErrorReporter reporter;
    reporter.show = [&reports](const std::string&) { ++reports; };
    ErrorTrap trap(location::kFormLoad, ReportForm::Full, reporter);
    // A type the trap does not know, here a local struct, leaves Step as thrown, and nothing is
    // shown.
    EXPECT_THROW(trap.Step(100, [] { throw Abandoned{}; }), Abandoned);
    EXPECT_EQ(reports, 0);
}

TEST(ErrorTrap, RefusesAReporterThatCannotShowAnything) {
    // A default-built reporter has both callbacks empty, so the constructor throws, naming its
    // location.
    const ErrorReporter reporter;
    try {
        ErrorTrap trap(location::kFormLoad, ReportForm::Full, reporter);
        ADD_FAILURE() << "an empty reporter was taken";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(),
                     "ErrorTrap in Tolvanex2021/08/31.Form1.Form_Load: the reporter has "
                     "neither show nor showDetails");
    }
}

TEST(ErrorTrap, TakesAReporterThatShowsOnlyDetails) {
    std::vector<std::string> reports;
    ErrorReporter reporter;
    reporter.showDetails = [&reports](const ReportDetails& details) {
        // The location arrives as "in ... " with a trailing space and no line, and the path is
        // Failure's second argument.
        reports.push_back(details.description + "|" + details.path + "|" +
                          std::string(details.location) + "|" + std::to_string(details.line));
    };
    ErrorTrap trap(location::kFormLoad, ReportForm::Full, reporter);
    EXPECT_FALSE(trap.Step(104, [] { throw Failure("Gone", "/a/b.vcf"); }));
    EXPECT_EQ(
        reports,
        (std::vector<std::string>{"Gone|/a/b.vcf|in Tolvanex2021/08/31.Form1.Form_Load |104"}));
}

}  // namespace
}  // namespace tolvanex
