#pragma once

#include "booking_record.h"

#include <cstdint>
#include <string>

// A session's record in work: new, or retrieved from the store and perhaps changed
// since. Its changes reach the store only when it is ended.
class WorkingRecord {
public:
    BookingRecord record;
    // The stored version it was retrieved at; 0 for a new record.
    std::uint64_t version = 0;
    bool changed = false;

    // Nothing in work: no elements and no record retrieved.
    bool empty() const { return record.empty() && record.locator.empty(); }
    // Changes that an end would store and an ignore would drop.
    bool hasChanges() const { return changed; }
    void clear() { *this = WorkingRecord(); }
    void load(const BookingRecord& stored, std::uint64_t storedVersion);

    // "PNR NEW", "PNR ABC234" or "PNR ABC234 CHANGED", then the numbered elements.
    std::string display() const;
};
