#pragma once

#include "booking_record.h"
#include "travel_date.h"

#include <string>
#include <vector>

// A stored record to load at start, and the queues it waits on.
struct LoadedRecord {
    BookingRecord record;
    std::vector<int> queues;
};

// Reads a records file (--records): a JSON object whose "records" array holds records
// like
//   {"locator": "ABC234",
//    "entries": ["NM1ZHANG/SAN", "CT 13800000000", "TKTL/1200/18DEC/PEK001"],
//    "segments": [{"flight": "CA1501", "class": "Y", "date": "20DEC", "route": "PEKSHA",
//                  "status": "HK", "seats": 1, "departs": "0800", "arrives": "1015"}],
//    "queues": [1]}
// "entries" are typed as at the terminal; "queues" may be left out. Throws
// std::runtime_error naming the file and the record on anything malformed.
std::vector<LoadedRecord> readRecordsFile(const std::string& path, travel_date::Date today);
