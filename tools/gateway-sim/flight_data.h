#pragma once

#include "travel_date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The host's made-up schedules and fares: the same query always gives the same text.
namespace flight_data {

inline constexpr std::size_t kFlightsPerPage = 5;
// A class with this many seats or more shows as "A".
inline constexpr int kManySeats = 10;

struct SeatClass {
    char code = 'Y';
    int seats = 0;
};

// One line of an availability display.
struct Flight {
    std::string carrier;
    unsigned number = 0;
    std::string origin;
    std::string destination;
    travel_date::Date date{};
    unsigned departure = 0; // minutes after midnight
    unsigned arrival = 0;   // may pass midnight (>= 1440)
    std::string equipment;
    char meal = 'S';
    bool shared = false;
    bool directSell = true;
    // The airline refuses every sale on this flight (it answers UC).
    bool refusesSales = false;
    std::vector<SeatClass> classes;

    std::string code() const { return carrier + std::to_string(number); } // "CA1501"
    // Seats of a class as the schedule has them; nullopt when the flight has no such class.
    std::optional<int> seats(char cls) const;
};

// The flights of a city pair on a day, in display order (line 1 first).
std::vector<Flight> availabilityFlights(const std::string& origin, const std::string& destination,
                                        travel_date::Date date);

// The availability display of those flights, one CRLF text per page.
std::vector<std::string> availabilityPages(const std::vector<Flight>& flights,
                                           const std::string& origin,
                                           const std::string& destination, travel_date::Date date);

// Fare table for a city pair (LF line ends, with a Chinese note and a rules URL).
std::string fareQuote(const std::string& origin, const std::string& destination,
                      travel_date::Date date);

// The one-way fare of a booking class on a city pair, in whole CNY, with its fare basis
// ("Y", "M80"). Classes outside the table price as the nearest one in their cabin.
struct Fare {
    std::string basis;
    unsigned amount = 0;
};
Fare fareFor(const std::string& origin, const std::string& destination, char cls);

// "0815" for minutes after midnight (wrapping past 24 hours).
std::string clock(unsigned minutes);

// Stable 64-bit hash (FNV-1a); std::hash may differ between builds.
std::uint64_t stableHash(const std::string& text);

} // namespace flight_data
