#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Dates the way the host writes them: "12DEC", weekday "THU", full "12DEC24".
namespace travel_date {

using Date = std::chrono::year_month_day;

// The local calendar date now; the simulator fixes it once at start-up.
Date today();

// "12DEC" (next such day on or after `from`) or "12DEC25"; case-insensitive.
std::optional<Date> parseHostDate(std::string_view text, Date from);

// Day and month on or after `from`: the next time that calendar day comes round.
std::optional<Date> nextOccurrence(unsigned day, unsigned month, Date from);

std::string dayMonth(Date date);     // 12DEC
std::string dayMonthYear(Date date); // 12DEC24
std::string weekday(Date date);      // THU

Date addDays(Date date, int days);

} // namespace travel_date
