/*
 * Reads vCard date, time, timestamp and UTC-offset values, in the basic form or in the extended
 * form with '-' and ':', and gives them back in the basic form. ReadDateAndOrTime splits the value
 * at its first 'T' and hands each side to ReadDatePart and ReadTimePart. ReadTimePart splits off a
 * zone for ReadZone, and JoinedPairs removes colons. Each part says whether it is complete, and a
 * date-time needs both sides complete. A failure gives nullopt, never part of the text.
 */
#include "xcard_dates.h"

#include <cstddef>

#include "card_values.h"

namespace tolvanex {
namespace {

bool IsDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Two digits within [low, high].
bool IsTwoDigitsIn(std::string_view text, int low, int high) {
    if (text.size() != 2 || !IsDigits(text)) {
        return false;
    }
    const int number = (text[0] - '0') * 10 + (text[1] - '0');
    return number >= low && number <= high;
}

// Joins groups of two digits written with colons ("23:10:00") or without ("231000"); empty
// when the text is neither.
std::optional<std::string> JoinedPairs(std::string_view text) {
    std::string joined;
    if (text.find(':') == std::string_view::npos) {
        joined = text;
    } else {
        // Takes two characters, then needs ':' right after them. For "23:10:00": "23" at 0, "10"
        // at 3, "00" at 6, and 8 is the end, giving "231000". For "23:1", the trailing "1" makes
        // the length odd, so it is refused below.
        for (std::size_t at = 0;; at += 3) {
            joined += text.substr(at, 2);
            if (at + 2 >= text.size()) {
                break;
            }
            if (text[at + 2] != ':') {
                return std::nullopt;
            }
        }
    }
    // An empty result fails IsDigits, so a bare sign in ReadZone ("+") is refused too.
    if (!IsDigits(joined) || joined.size() % 2 != 0) {
        return std::nullopt;
    }
    return joined;
}

struct DatePart {
    std::string text;
    bool complete;  // year, month and day, or month and day, or day: may carry a time
};

std::optional<DatePart> ReadDatePart(std::string_view text) {
    if (text.starts_with("---")) {
        if (IsTwoDigitsIn(text.substr(3), 1, 31)) {
            return DatePart{std::string(text), true};
        }
        return std::nullopt;
    }
    // Takes "--MM", "--MMDD" or "--MM-DD". For example, "--10-15" becomes "--1015" and is
    // complete, while "--10" has no day and is not.
    if (text.starts_with("--")) {
        std::string_view rest = text.substr(2);
        std::string monthDay(rest.substr(0, 2));
        if (rest.size() == 5 && rest[2] == '-') {
            monthDay += rest.substr(3);
        } else {
            monthDay = rest;
        }
        if (!IsTwoDigitsIn(std::string_view(monthDay).substr(0, 2), 1, 12)) {
            return std::nullopt;
        }
        if (monthDay.size() == 2) {
            return DatePart{"--" + monthDay, false};
        }
        if (monthDay.size() == 4 && IsTwoDigitsIn(std::string_view(monthDay).substr(2), 1, 31)) {
            return DatePart{"--" + monthDay, true};
        }
        return std::nullopt;
    }
    if (text.size() < 4 || !IsDigits(text.substr(0, 4))) {
        return std::nullopt;
    }
    const std::string_view year = text.substr(0, 4);
    const std::string_view rest = text.substr(4);
    // "YYYY-MM" keeps its hyphen and cannot carry a time. A year alone leaves rest empty and falls
    // through to nullopt.
    if (rest.size() == 3 && rest[0] == '-' && IsTwoDigitsIn(rest.substr(1), 1, 12)) {
        return DatePart{std::string(text), false};
    }
    std::string_view month;
    std::string_view day;
    if (rest.size() == 4) {
        month = rest.substr(0, 2);
        day = rest.substr(2);
    } else if (rest.size() == 6 && rest[0] == '-' && rest[3] == '-') {
        month = rest.substr(1, 2);
        day = rest.substr(4);
    } else {
        return std::nullopt;
    }
    if (!IsTwoDigitsIn(month, 1, 12) || !IsTwoDigitsIn(day, 1, 31)) {
        return std::nullopt;
    }
    // Hyphens are removed: "1953-10-15" gives "19531015".
    return DatePart{std::string(year) + std::string(month) + std::string(day), true};
}

std::optional<std::string> ReadZone(std::string_view zone) {
    if (zone.empty()) {
        // An empty string means no zone, which is not the same as nullopt for a bad zone.
        return std::string();
    }
    if (zone == "Z" || zone == "z") {
        return std::string("Z");
    }
    if (zone[0] != '+' && zone[0] != '-') {
        return std::nullopt;
    }
    const std::optional<std::string> digits = JoinedPairs(zone.substr(1));
    if (!digits || digits->size() > 4 ||
        !IsTwoDigitsIn(std::string_view(*digits).substr(0, 2), 0, 23) ||
        (digits->size() == 4 && !IsTwoDigitsIn(std::string_view(*digits).substr(2), 0, 59))) {
        return std::nullopt;
    }
    // For example, "-05:00" gives "-0500". An hour alone ("+05") is also taken.
    return zone[0] + *digits;
}

struct TimePart {
    std::string text;
    bool complete;  // starts with the hour: may follow a date
    bool hasSeconds;
};

std::optional<TimePart> ReadTimePart(std::string_view text) {
    // The zone is a final "Z" or starts at the last sign that follows a digit; a leading
    // "-" or "--" stands for a left-out hour or minute.
    std::size_t zoneAt = text.size();
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        zoneAt = text.size() - 1;
    } else {
        // A sign counts only after a digit, so in "-2200" the leading '-' marks a left-out hour:
        // no zone, minute 22, second 00.
        const std::size_t sign = text.find_last_of("+-");
        if (sign != std::string_view::npos && sign > 0 && text[sign - 1] >= '0' &&
            text[sign - 1] <= '9') {
            zoneAt = sign;
        }
    }
    const std::optional<std::string> zone = ReadZone(text.substr(zoneAt));
    std::string_view main = text.substr(0, zoneAt);
    std::size_t dashes = 0;
    while (dashes < main.size() && main[dashes] == '-') {
        ++dashes;
    }
    const std::optional<std::string> digits = JoinedPairs(main.substr(dashes));
    // The xCard schema has no minute without its second after a left-out hour ("-22").
    if (!zone || !digits || dashes > 2 || digits->size() + dashes * 2 > 6 ||
        (dashes == 1 && digits->size() < 4)) {
        return std::nullopt;
    }
    // Indexed by position: each leading dash moves the first pair one place down (hour, minute,
    // second). The second may be 60.
    static constexpr int kHighest[] = {23, 59, 60};
    for (std::size_t pair = 0; pair * 2 < digits->size(); ++pair) {
        if (!IsTwoDigitsIn(std::string_view(*digits).substr(pair * 2, 2), 0,
                           kHighest[dashes + pair])) {
            return std::nullopt;
        }
    }
    // A time is complete only when it starts with the hour. It has seconds when the pairs and
    // dashes fill six places.
    return TimePart{std::string(dashes, '-') + *digits + *zone, dashes == 0,
                    digits->size() + dashes * 2 == 6};
}

}  // namespace

std::optional<DateValue> ReadDateAndOrTime(std::string_view value) {
    value = TrimBlanks(value);
    const std::size_t t = value.find_first_of("Tt");
    if (t == 0) {
        if (const std::optional<TimePart> time = ReadTimePart(value.substr(1))) {
            return DateValue{DateKind::Time, time->text};
        }
        return std::nullopt;
    }
    // With no 'T', substr(0, npos) takes the whole value as the date.
    const std::optional<DatePart> date = ReadDatePart(value.substr(0, t));
    if (!date) {
        return std::nullopt;
    }
    if (t == std::string_view::npos) {
        return DateValue{DateKind::Date, date->text};
    }
    const std::optional<TimePart> time = ReadTimePart(value.substr(t + 1));
    if (!date->complete || !time || !time->complete) {
        return std::nullopt;
    }
    return DateValue{DateKind::DateTime, date->text + "T" + time->text};
}

std::optional<std::string> ReadTimestamp(std::string_view value) {
    value = TrimBlanks(value);
    const std::size_t t = value.find_first_of("Tt");
    if (t == 0 || t == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<DatePart> date = ReadDatePart(value.substr(0, t));
    const std::optional<TimePart> time = ReadTimePart(value.substr(t + 1));
    // Eight characters means a full YYYYMMDD. "--1015" and "1953-10" are refused by length.
    if (!date || date->text.size() != 8 || !time || !time->complete || !time->hasSeconds) {
        return std::nullopt;
    }
    return date->text + "T" + time->text;
}

std::optional<std::string> ReadUtcOffset(std::string_view value) {
    value = TrimBlanks(value);
    // Empty and "Z" are refused here, although ReadZone would accept both.
    if (value.empty() || value == "Z" || value == "z") {
        return std::nullopt;
    }
    return ReadZone(value);
}

}  // namespace tolvanex
