#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "xcard_dates.h"

namespace tolvanex {
namespace {

struct DateCase {
    const char* name;
    const char* value;
    const char* expected;  // "date:19531015" and the like, or "none"
};

std::string Described(const std::optional<DateValue>& date) {
    if (!date) {
        return "none";
    }
    static constexpr const char* kKinds[] = {"date:", "date-time:", "time:"};
    return kKinds[static_cast<int>(date->kind)] + date->text;
}

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.name;
}

class DateAndOrTime : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateAndOrTime, ReadsTheValueInItsVCard4Form) {
    EXPECT_EQ(Described(ReadDateAndOrTime(GetParam().value)), GetParam().expected)
        << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateAndOrTime,
    ::testing::Values(
        DateCase{"FullDate", "19531015", "date:19531015"},
        DateCase{"YearAndMonth", "1953-10", "date:1953-10"}, DateCase{"YearOnly", "1953", "none"},
        DateCase{"MonthAndDay", "--1015", "date:--1015"},
        DateCase{"MonthOnly", "--10", "date:--10"}, DateCase{"DayOnly", "---15", "date:---15"},
        DateCase{"DateTimeUtc", "19531015T231000Z", "date-time:19531015T231000Z"},
        DateCase{"DateTimeHourOnly", "--1015T23", "date-time:--1015T23"},
        DateCase{"DateTimeOffset", "19531015T2310-0500", "date-time:19531015T2310-0500"},
        DateCase{"TimeOnly", "T102200", "time:102200"},
        DateCase{"TimeLeftOutHour", "T-2200", "time:-2200"},
        DateCase{"TimeMinuteAloneAfterLeftOutHour", "T-22", "none"},
        DateCase{"TimeSecondsOnlyWithZone", "T--00Z", "time:--00Z"},
        DateCase{"ExtendedDate", "1953-10-15", "date:19531015"},
        DateCase{"ExtendedMonthAndDay", "--10-15", "date:--1015"},
        DateCase{"ExtendedDateTimeUtc", "1953-10-15T23:10:00Z", "date-time:19531015T231000Z"},
        DateCase{"ExtendedDateTimeOffset", "1996-04-15T23:10:00-05:00",
                 "date-time:19960415T231000-0500"},
        DateCase{"SpacesAround", " 19531015\t", "date:19531015"},
        DateCase{"LowerCaseDesignators", "19531015t231000z", "date-time:19531015T231000Z"},
        DateCase{"FractionOfASecond", "1953-10-15T23:10:00.5Z", "none"},
        DateCase{"MonthThirteen", "19531315", "none"},
        DateCase{"DayThirtyTwo", "1953-10-32", "none"},
        DateCase{"HourTwentyFour", "19531015T240000", "none"},
        DateCase{"ReducedDateWithTime", "1953-10T10", "none"},
        DateCase{"Words", "October 15th", "none"}, DateCase{"Empty", "", "none"},
        DateCase{"LoneTimeDesignator", "T", "none"}, DateCase{"OddDigits", "1953101", "none"}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST(Timestamp, ReadsCompleteDateTimesInBothForms) {
    EXPECT_EQ(ReadTimestamp("19951031T222710Z").value_or("none"), "19951031T222710Z");
    EXPECT_EQ(ReadTimestamp("1995-10-31T22:27:10+01:00").value_or("none"), "19951031T222710+0100");
    EXPECT_EQ(ReadTimestamp("1995-10-31T22:27Z").value_or("none"), "none");
    EXPECT_EQ(ReadTimestamp("1995-10-31").value_or("none"), "none");
    EXPECT_EQ(ReadTimestamp("--1031T222710").value_or("none"), "none");
}

TEST(UtcOffset, ReadsBothFormsAndNothingElse) {
    EXPECT_EQ(ReadUtcOffset("-05:00").value_or("none"), "-0500");
    EXPECT_EQ(ReadUtcOffset("+0130").value_or("none"), "+0130");
    EXPECT_EQ(ReadUtcOffset("+01").value_or("none"), "+01");
    EXPECT_EQ(ReadUtcOffset("-05:00; EST").value_or("none"), "none");
    EXPECT_EQ(ReadUtcOffset("Z").value_or("none"), "none");
    EXPECT_EQ(ReadUtcOffset("+2500").value_or("none"), "none");
}

}  // namespace
}  // namespace tolvanex
