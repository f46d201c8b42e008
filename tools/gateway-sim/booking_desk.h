#pragma once

#include "booking_record.h"
#include "host_session.h"
#include "queue_board.h"
#include "record_store.h"
#include "seat_inventory.h"
#include "travel_date.h"

#include <string>
#include <vector>

// The booking entries of a session against the records, seats and queues every
// session shares: sell, add elements, end, retrieve, cancel, ignore and price.
// Each returns the host's answer; the caller holds the host's lock.
class BookingDesk {
public:
    BookingDesk(RecordStore& store, SeatInventory& seats, QueueBoard& queues,
                travel_date::Date businessDate);

    std::string sell(HostSession& session, const std::string& entry);          // SD1Y2, SD1Y2/LL
    std::string addElements(HostSession& session, const std::string& entry);   // NM, CT, TKTL, ...
    std::string end(HostSession& session);                                     // @ or "\"
    std::string retrieve(HostSession& session, const std::string& locator);    // RT ABC234, RT
    std::string cancelElements(HostSession& session, const std::string& args); // XE 3, XE 3/5
    std::string cancelRecord(HostSession& session);                            // XEPNR
    std::string ignore(HostSession& session);                                  // I, IG
    std::string price(HostSession& session, const std::string& args);          // PAT:A

    // A record of a records file or the samples: checked as an end is, then stored
    // with its seats and put on `queues`. Returns the host's error text, or empty.
    std::string load(BookingRecord record, const std::vector<int>& queues);

    // The record shown when a retrieve or a queue brings it into work.
    std::string bringIntoWork(HostSession& session, const std::string& locator);

private:
    // What an end still needs ("NEED NAME" ...), one line each; empty when complete.
    std::string missingElements(const BookingRecord& record) const;
    // Stores an ended record (DK becoming HK), taking or giving back its seats.
    std::string store(BookingRecord& record, const BookingRecord* before);
    bool timeLimitIsNear(const BookingRecord& record) const;

    RecordStore& m_store;
    SeatInventory& m_seats;
    QueueBoard& m_queues;
    travel_date::Date m_today;
};
