#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvanex {

enum class DateKind { Date, DateTime, Time };

struct DateValue {
    DateKind kind;
    std::string text;  // vCard 4.0 basic form; a lone time without its leading "T"
};

// Reads a vCard 4.0 date-and-or-time ("19531015", "--1015", "19531015T231000Z", "T102200"),
// or the extended form that vCard 3.0 writes ("1953-10-15", "1953-10-15T23:10:00-05:00"),
// which is converted to the 4.0 form. Spaces and tabs around the value are ignored. Empty
// when the value is neither, when converting it would lose something (fractions of a
// second), or when it is a form that the xCard schema does not take: a year alone ("1953"),
// a minute alone after a left-out hour ("-22").
std::optional<DateValue> ReadDateAndOrTime(std::string_view value);

// A complete date and time ("19951031T222710Z"), read as ReadDateAndOrTime does.
std::optional<std::string> ReadTimestamp(std::string_view value);

// A UTC offset ("-0500"), also from the vCard 3.0 form "-05:00".
std::optional<std::string> ReadUtcOffset(std::string_view value);

}  // namespace tolvanex
