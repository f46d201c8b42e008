/*
 * Builds three bookings whose dates are counted from today, so they stay current whenever the
 * simulator runs. make() picks real flights from the schedule through scheduled() and passes them
 * with typed entries to record(), which applies the entries just as the terminal would. The data
 * is built in, so a missing flight or a refused entry is a programming mistake and throws
 * std::logic_error.
 */
#include "sample_records.h"

#include "flight_data.h"
#include "queue_board.h"
#include "record_entries.h"

#include <stdexcept>

namespace sample_records {

namespace {

// A segment on a scheduled flight from `fromLine` on, so a display of that day shows
// it: the first flight with the seats in Y, or else in any class.
Segment scheduled(const std::string& origin, const std::string& destination, travel_date::Date date,
                  std::size_t fromLine, int seats, const std::string& status) {
    const auto flights = flight_data::availabilityFlights(origin, destination, date);
    // The first pass accepts class Y only and the second any class, so a Y seat on a later flight
    // wins over another class on an earlier one.
    for (const bool economyOnly : {true, false}) {
        // fromLine counts from 1, so 3 starts at index 2. Zero would wrap to a huge index and find
        // no flight.
        for (std::size_t i = fromLine - 1; i < flights.size(); ++i) {
            const flight_data::Flight& flight = flights[i];
            for (const flight_data::SeatClass& cls : flight.classes) {
                if (flight.refusesSales || (economyOnly && cls.code != 'Y') || cls.seats < seats)
                    continue;
                // The values go in by position, so their order has to follow that of Segment's
                // fields.
                return {flight.carrier,   flight.number,      cls.code, flight.date,
                        flight.origin,    flight.destination, status,   seats,
                        flight.departure, flight.arrival};
            }
        }
    }
    throw std::logic_error("no sample flight " + origin + destination);
}

LoadedRecord record(const std::string& locator, const std::vector<std::string>& entries,
                    std::vector<Segment> segments, int queue, travel_date::Date today) {
    LoadedRecord loaded;
    loaded.record.locator = locator;
    // Order counts here: the names must come before an SSR entry that refers to a passenger by
    // number.
    for (const std::string& entry : entries) {
        if (const std::string error = record_entries::apply(loaded.record, entry, today);
            !error.empty())
            throw std::logic_error("sample " + locator + ": " + entry + ": " + error);
    }
    loaded.record.segments = std::move(segments);
    loaded.queues = {queue};
    return loaded;
}

} // namespace

std::vector<LoadedRecord> make(travel_date::Date today) {
    using travel_date::addDays;
    using travel_date::dayMonth;
    std::vector<LoadedRecord> samples;

    samples.push_back(record(
        "MXR7QP", {"NM1WANG/FANG", "CT 13900000001", "TKTL/2359/" + dayMonth(today) + "/PEK001"},
        {scheduled("PEK", "SHA", addDays(today, 3), 1, 1, "HK")}, QueueBoard::kTimeLimitQueue,
        today));

    // Kept in a variable because the SSR entry below needs its carrier. The search starts at the
    // second flight and asks for two seats, one for each of the two passengers.
    const Segment out = scheduled("CAN", "CTU", addDays(today, 5), 2, 2, "HK");
    samples.push_back(record("K3VN8D",
                             {"NM1LIU/YANG 1CHEN/JING CHD", "CT 13900000002",
                              "TKTL/1200/" + dayMonth(addDays(today, 1)) + "/PEK001",
                              "SSR FOID " + out.carrier + " HK1 NI110101198805051234/P1"},
                             {out, scheduled("CTU", "CAN", addDays(today, 9), 1, 2, "RR")},
                             QueueBoard::kTimeLimitQueue, today));

    // The airline cancelled the first flight and moved the passenger to a later one.
    const Segment cancelled = scheduled("PEK", "CAN", addDays(today, 4), 1, 1, "HX");
    samples.push_back(record("T9HW2C",
                             {"NM1ZHAO/LEI", "CT 13900000003",
                              "TKTL/1800/" + dayMonth(addDays(today, 2)) + "/PEK001",
                              "RMK AIRLINE SCHEDULE CHANGE - ADVISE PASSENGER"},
                             {cancelled, scheduled("PEK", "CAN", addDays(today, 4), 3, 1, "TK")},
                             QueueBoard::kAirlineChangeQueue, today));
    return samples;
}

} // namespace sample_records
