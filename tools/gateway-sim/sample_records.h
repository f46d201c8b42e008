#pragma once

#include "records_file.h"
#include "travel_date.h"

#include <vector>

// The invented records every run starts with, waiting on the queues: two whose time
// limit is near (queue 1) and one the airline changed (queue 8).
namespace sample_records {

std::vector<LoadedRecord> make(travel_date::Date today);

} // namespace sample_records
