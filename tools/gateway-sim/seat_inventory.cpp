/*
 * Counts the seats stored records hold per flight, route, day and class, and subtracts them from
 * the schedule. change() is the one place that alters the counts, while withSeatsLeft() and
 * seatsLeft() read them. For the counts to stay right, a caller must pass as `before` the segments
 * that were last counted for that record.
 */
#include "seat_inventory.h"

#include <algorithm>

namespace {

// Segments and schedule flights both get their key here. A difference between the two would make
// held seats vanish from the display. The year keeps the same day of two years apart.
std::string flightKey(const std::string& flight, const std::string& origin,
                      const std::string& destination, travel_date::Date date, char cls) {
    return flight + "|" + origin + destination + "|" + travel_date::dayMonthYear(date) + "|" + cls;
}

// Adds up seats per key, so segments of 1 and 2 seats on the same flight and class become one
// entry of 3. The key function is passed in because it is private to SeatInventory.
std::map<std::string, int> holdings(const std::vector<Segment>& segments,
                                    std::string (*key)(const Segment&)) {
    std::map<std::string, int> held;
    for (const Segment& segment : segments) {
        if (segment.holdsSeats())
            held[key(segment)] += segment.seats;
    }
    return held;
}

} // namespace

std::string SeatInventory::key(const Segment& segment) {
    return flightKey(segment.flight(), segment.origin, segment.destination, segment.date,
                     segment.cls);
}

// Looks at the given segments alone, not at the seats counted for other records.
int SeatInventory::heldBy(const std::vector<Segment>& segments, const Segment& segment) {
    int seats = 0;
    const std::string wanted = key(segment);
    for (const Segment& other : segments) {
        if (other.holdsSeats() && key(other) == wanted)
            seats += other.seats;
    }
    return seats;
}

int SeatInventory::taken(const std::string& key) const {
    const auto it = m_taken.find(key);
    return it == m_taken.end() ? 0 : it->second;
}

std::vector<flight_data::Flight>
SeatInventory::withSeatsLeft(std::vector<flight_data::Flight> flights) const {
    for (flight_data::Flight& flight : flights) {
        for (flight_data::SeatClass& cls : flight.classes) {
            const int held = taken(
                flightKey(flight.code(), flight.origin, flight.destination, flight.date, cls.code));
            cls.seats = std::max(0, cls.seats - held);
        }
    }
    return flights;
}

std::optional<int> SeatInventory::seatsLeft(const Segment& segment) const {
    for (const flight_data::Flight& flight :
         flight_data::availabilityFlights(segment.origin, segment.destination, segment.date)) {
        if (flight.code() != segment.flight())
            continue;
        const std::optional<int> seats = flight.seats(segment.cls);
        // An unknown class gives the same answer as an unknown flight, and change() sets no limit
        // for either.
        if (!seats)
            return std::nullopt;
        return std::max(0, *seats - taken(key(segment)));
    }
    return std::nullopt;
}

bool SeatInventory::change(const std::vector<Segment>& before, const std::vector<Segment>& after,
                           std::size_t* shortSegment) {
    const auto held = holdings(before, &SeatInventory::key);
    const auto wanted = holdings(after, &SeatInventory::key);
    // Every increase is checked before anything moves, so a refused change leaves
    // nothing half taken. What `before` holds is already in the count of seats left.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!after[i].holdsSeats())
            continue;
        const std::string k = key(after[i]);
        const auto old = held.find(k);
        // at() cannot fail, as this segment holds seats and was counted in wanted. Take a class of
        // 4 seats with 3 taken, 2 of them by this record: going to 3 needs 1 more and 1 is left,
        // so it passes, while going to 4 needs 2 more and is refused.
        const int more = wanted.at(k) - (old == held.end() ? 0 : old->second);
        // Seats left are looked up only for an increase, so giving seats back is not refused even
        // on a full flight.
        const std::optional<int> left = more > 0 ? seatsLeft(after[i]) : std::nullopt;
        if (left && *left < more) {
            if (shortSegment)
                *shortSegment = i;
            return false;
        }
    }
    // The old seats come off and the new ones go on: with 3 taken, going from 2 to 3 gives 3 - 2 +
    // 3 = 4. Keys at zero are dropped after both loops.
    for (const auto& [k, seats] : held)
        m_taken[k] -= seats;
    for (const auto& [k, seats] : wanted)
        m_taken[k] += seats;
    std::erase_if(m_taken, [](const auto& entry) { return entry.second <= 0; });
    return true;
}
