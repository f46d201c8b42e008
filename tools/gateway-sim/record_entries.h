#pragma once

#include "booking_record.h"
#include "travel_date.h"

#include <optional>
#include <string>

// The entries that add elements to a record: names (NM), contacts (CT), the time
// limit (TKTL), identity documents (SSR FOID) and remarks (RMK). Typed at the
// terminal and read from a records file alike.
namespace record_entries {

// Whether `entry` (trimmed, in capitals) is one of these entries at all.
bool isElementEntry(const std::string& entry);

// Adds the elements `entry` names to `record`. Returns the host's error text, or an
// empty string when they were added; the record is unchanged on an error.
std::string apply(BookingRecord& record, const std::string& entry, travel_date::Date today);

} // namespace record_entries
