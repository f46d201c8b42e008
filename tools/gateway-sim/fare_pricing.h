#pragma once

#include "booking_record.h"

#include <string>
#include <vector>

// PAT:A: prices a record's segments that hold seats from the invented fare table, per
// passenger type (ADT, CHD), and gives the fare elements (FC, FN) that go with it.
namespace fare_pricing {

// Per segment and passenger; children pay half the fare, rounded to ten, and no tax.
inline constexpr unsigned kTaxPerSegment = 50;

struct Result {
    std::string error;                  // the host's error text; empty when priced
    std::string text;                   // the fare lines shown
    std::vector<std::string> fareLines; // FC and FN per passenger type, for the record
};

Result price(const BookingRecord& record);

} // namespace fare_pricing
