#pragma once

#include "travel_date.h"

#include <cstdint>
#include <string>
#include <vector>

// The host's made-up schedules and fares: the same query always gives the same text.
namespace flight_data {

inline constexpr std::size_t kFlightsPerPage = 5;

// Availability display for a city pair and day, one CRLF text per page.
std::vector<std::string> availabilityPages(const std::string& origin,
                                           const std::string& destination, travel_date::Date date);

// Fare table for a city pair (LF line ends, with a Chinese note and a rules URL).
std::string fareQuote(const std::string& origin, const std::string& destination,
                      travel_date::Date date);

// Stable 64-bit hash (FNV-1a); std::hash may differ between builds.
std::uint64_t stableHash(const std::string& text);

} // namespace flight_data
