/*
 * Prices the seat-holding segments of a record and builds both the screen text and the fare lines
 * to keep. It first collects the segments and one fare for each, then goes over the passenger
 * types and adds up fare and tax for one passenger of each type present. Head counts enter only
 * the grand total. The record is read, not changed.
 */
#include "fare_pricing.h"

#include "flight_data.h"

#include <cstdio>

namespace fare_pricing {

namespace {

std::string amount(unsigned value) {
    return std::to_string(value) + ".00";
}

// Integer steps round half the fare to the nearest ten, with fives going up: 850 gives 425, then
// 430 / 10 * 10 = 430.
unsigned childFare(unsigned adult) {
    return (adult / 2 + 5) / 10 * 10;
}

struct PassengerType {
    const char* code;
    bool child;
    std::size_t count = 0;
};

} // namespace

Result price(const BookingRecord& record) {
    if (record.passengers.empty())
        return {"NEED NAME", {}, {}};
    // Points into the record's own segments, so it is valid only during this call. Refused and
    // waitlisted segments are left out, and the line numbers shown count the priced ones alone.
    std::vector<const Segment*> priced;
    for (const Segment& segment : record.segments) {
        if (segment.holdsSeats())
            priced.push_back(&segment);
    }
    if (priced.empty())
        return {"NO ITINERARY", {}, {}};

    // Adults must stay at index 0 and children at 1, as the counting below picks the slot by
    // number.
    PassengerType types[] = {{"ADT", false}, {"CHD", true}};
    for (const Passenger& passenger : record.passengers)
        types[passenger.child ? 1 : 0].count += 1;

    Result result;
    result.text = "PAT:A\r\n";
    // Runs parallel to `priced`: fares[i] belongs to priced[i], and the loop over types relies on
    // that.
    std::vector<flight_data::Fare> fares;
    for (std::size_t i = 0; i < priced.size(); ++i) {
        const Segment& segment = *priced[i];
        fares.push_back(flight_data::fareFor(segment.origin, segment.destination, segment.cls));
        char line[96];
        std::snprintf(line, sizeof line, " %02zu %-6s %c   %s%s %-8s %10s\r\n", i + 1,
                      segment.flight().c_str(), segment.cls, segment.origin.c_str(),
                      segment.destination.c_str(), fares.back().basis.c_str(),
                      amount(fares.back().amount).c_str());
        result.text += line;
    }
    result.text += " TYPE PAX       FARE        TAX      TOTAL\r\n";

    unsigned grandTotal = 0;
    for (const PassengerType& type : types) {
        if (type.count == 0)
            continue;
        unsigned fare = 0;
        std::string calculation;
        std::string lastCity;
        for (std::size_t i = 0; i < priced.size(); ++i) {
            const Segment& segment = *priced[i];
            const unsigned each = type.child ? childFare(fares[i].amount) : fares[i].amount;
            fare += each;
            // "PEK CA SHA 1200.00 MU PEK 960.00": a city is written once where
            // one segment ends and the next begins.
            if (segment.origin != lastCity)
                calculation += (calculation.empty() ? "" : " ") + segment.origin;
            calculation += " " + segment.carrier + " " + segment.destination + " " + amount(each);
            lastCity = segment.destination;
        }
        // With two segments an adult pays 2 * 50 = 100.
        const unsigned tax = type.child ? 0 : kTaxPerSegment * static_cast<unsigned>(priced.size());
        char line[96];
        std::snprintf(line, sizeof line, " %-4s %3zu %10s %10s %10s\r\n", type.code, type.count,
                      amount(fare).c_str(), amount(tax).c_str(), amount(fare + tax).c_str());
        result.text += line;
        // The printed rows are per passenger, so the count is applied here. Two adults at 2160
        // plus 100 tax and one child at 1080 come to 4520 + 1080 = 5600.
        grandTotal += (fare + tax) * static_cast<unsigned>(type.count);
        result.fareLines.push_back(std::string("FC/") + type.code + " " + calculation + " CNY" +
                                   amount(fare) + "END");
        result.fareLines.push_back(std::string("FN/") + type.code + " FCNY" + amount(fare) +
                                   "/TCNY" + amount(tax) + "CN/ACNY" + amount(fare + tax));
    }
    result.text += " TOTAL CNY " + amount(grandTotal) + "\r\n";
    return result;
}

} // namespace fare_pricing
