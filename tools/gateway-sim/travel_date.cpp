/*
 * Converts between the host's short date text and calendar dates. Parsing splits the text into
 * day, month and optional year; without a year, the date is resolved against a reference date
 * passed in by the caller. Only today() reads the clock, so the other results depend on their
 * arguments alone. The formatters look names up by month or weekday number and expect a valid
 * date.
 */
#include "travel_date.h"

#include <array>
#include <cctype>
#include <ctime>

namespace travel_date {

namespace {

constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Sunday comes first to match c_encoding(), which numbers Sunday 0 and Saturday 6.
constexpr std::array<const char*, 7> kWeekdays = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Keeps the last two digits and pads with a zero: 5 gives "05", 2024 gives "24".
std::string twoDigits(unsigned value) {
    std::string out = std::to_string(value % 100);
    return out.size() == 1 ? "0" + out : out;
}

} // namespace

Date today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so December 2024 arrives as 124 and 11.
    return Date{std::chrono::year{local.tm_year + 1900},
                std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

std::optional<Date> nextOccurrence(unsigned day, unsigned month, Date from) {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // A host sells about a year ahead: this year's day or next year's. A day that
    // exists in neither (29FEB outside a leap year) is a typing error.
    for (int offset = 0; offset <= 1; ++offset) {
        const Date candidate{from.year() + std::chrono::years{offset}, std::chrono::month{month},
                             std::chrono::day{day}};
        // ok() has to come first, since converting 31APR to sys_days would roll over to 1 May. The
        // reference day itself counts: from 12DEC24, 12DEC stays in 2024 while 11DEC moves to
        // 2025.
        if (candidate.ok() && std::chrono::sys_days{candidate} >= std::chrono::sys_days{from})
            return candidate;
    }
    return std::nullopt;
}

std::optional<Date> parseHostDate(std::string_view text, Date from) {
    std::size_t digits = 0;
    while (digits < text.size() && digits < 2 &&
           std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // Guarantees three characters for the month and at least one digit, so stoi below has a number
    // to read.
    if (digits == 0 || text.size() < digits + 3)
        return std::nullopt;
    const unsigned day = static_cast<unsigned>(std::stoi(std::string(text.substr(0, digits))));
    std::string monthName(text.substr(digits, 3));
    for (char& c : monthName)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned month = 0;
    for (unsigned i = 0; i < kMonths.size(); ++i) {
        if (monthName == kMonths[i])
            month = i + 1;
    }
    if (month == 0)
        return std::nullopt;
    const std::string_view rest = text.substr(digits + 3);
    if (rest.empty())
        return nextOccurrence(day, month, from);
    // The year is exactly two digits or absent; "12DEC2025" is refused.
    if (rest.size() != 2 || !std::isdigit(static_cast<unsigned char>(rest[0])) ||
        !std::isdigit(static_cast<unsigned char>(rest[1])))
        return std::nullopt;
    // Years land in 2000 to 2099. A written year is not compared with `from`, so past dates are
    // accepted.
    const int year = 2000 + std::stoi(std::string(rest));
    const Date date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Catches days the month lacks, such as 31APR25 or 29FEB25.
    if (!date.ok())
        return std::nullopt;
    return date;
}

// The month is used as an array index, so it must be 1 to 12.
std::string dayMonth(Date date) {
    return twoDigits(static_cast<unsigned>(date.day())) +
           kMonths[static_cast<unsigned>(date.month()) - 1];
}

std::string dayMonthYear(Date date) {
    return dayMonth(date) + twoDigits(static_cast<unsigned>(static_cast<int>(date.year())));
}

std::string weekday(Date date) {
    return kWeekdays[std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding()];
}

// Going through a day count carries over month and year ends: 31DEC24 plus 1 is 01JAN25. Negative
// days go back.
Date addDays(Date date, int days) {
    return Date{std::chrono::sys_days{date} + std::chrono::days{days}};
}

} // namespace travel_date
