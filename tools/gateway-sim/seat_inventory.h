#pragma once

#include "booking_record.h"
#include "flight_data.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Seats the stored records keep on each flight and class, shared by every session:
// what an availability display shows is the schedule's count less these.
class SeatInventory {
public:
    // Seats that `segments` hold on the flight, day and class of `segment`.
    static int heldBy(const std::vector<Segment>& segments, const Segment& segment);

    // The schedule's flights with the seats still for sale.
    std::vector<flight_data::Flight> withSeatsLeft(std::vector<flight_data::Flight> flights) const;
    // Seats left on a segment's flight and class; nullopt when the schedule has no such
    // flight (a loaded record may name one), which then takes any number.
    std::optional<int> seatsLeft(const Segment& segment) const;

    // A record's segments change from `before` to `after`: takes the seats `after`
    // holds beyond `before` and gives back the rest. Fails, changing nothing, when a
    // flight lacks the seats; `shortSegment` then names the first such one in `after`.
    bool change(const std::vector<Segment>& before, const std::vector<Segment>& after,
                std::size_t* shortSegment = nullptr);

private:
    static std::string key(const Segment& segment);
    int taken(const std::string& key) const;

    std::map<std::string, int> m_taken;
};
