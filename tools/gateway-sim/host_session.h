#pragma once

#include "flight_data.h"
#include "travel_date.h"
#include "working_record.h"

#include <optional>
#include <string>
#include <vector>

// One signed-in terminal session: its last display and its record in work.
struct HostSession {
    std::string username;
    std::string signedInAt;
    unsigned pid = 0;
    bool open = true;

    std::vector<std::string> pages;
    std::size_t page = 0;
    std::string display; // the command that produced `pages`
    std::string origin;
    std::string destination;
    travel_date::Date date{};
    // The flights of the last availability display, as scheduled; SD sells from them.
    std::vector<flight_data::Flight> flights;

    WorkingRecord work;
    // The queue being worked and the record of it on display.
    std::optional<int> queue;
    std::string queueLocator;
};
