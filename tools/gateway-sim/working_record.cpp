#include "working_record.h"

void WorkingRecord::load(const BookingRecord& stored, std::uint64_t storedVersion) {
    record = stored;
    version = storedVersion;
    changed = false;
}

std::string WorkingRecord::display() const {
    std::string head = "PNR ";
    if (record.locator.empty())
        head += "NEW";
    else
        head += record.locator + (changed ? " CHANGED" : "");
    return head + "\r\n" + record.elementLines();
}
