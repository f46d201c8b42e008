#pragma once

#include "travel_date.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a booking record holds, in the order the host numbers its elements: names,
// segments, contacts, the time limit, identity documents, remarks, fare lines and the
// responsible office.
struct Passenger {
    std::string name; // "ZHANG/SAN"
    bool child = false;
};

struct Segment {
    std::string carrier; // "CA"
    unsigned number = 0;
    char cls = 'Y';
    travel_date::Date date{};
    std::string origin;
    std::string destination;
    std::string status; // HK, DK, HL, UC, HX, TK, RR
    int seats = 1;
    unsigned departure = 0; // minutes after midnight
    unsigned arrival = 0;   // may pass midnight

    std::string flight() const { return carrier + std::to_string(number); }
    // The seats this segment keeps from the flight: not waitlisted, refused or cancelled.
    bool holdsSeats() const;
    // Still travels: the record needs at least one such segment to be ended.
    bool isLive() const;
};

struct TimeLimit {
    unsigned minutes = 0; // time of day
    travel_date::Date date{};
    std::string office;
};

struct IdentityDocument {
    std::string carrier;
    std::string number;
    std::size_t passenger = 0; // index into passengers
};

inline constexpr const char* kOffice = "PEK001";
// The most numbered elements a record holds, the office line included.
inline constexpr std::size_t kMaxElements = 50;

class BookingRecord {
public:
    std::string locator; // empty until the record is first ended
    std::vector<Passenger> passengers;
    std::vector<Segment> segments;
    std::vector<std::string> contacts;
    std::optional<TimeLimit> timeLimit;
    std::vector<IdentityDocument> documents;
    std::vector<std::string> remarks;
    std::vector<std::string> fareLines; // FC/FN from pricing

    bool empty() const;
    // Numbered lines the record shows now, the office line included.
    std::size_t elementCount() const;
    // Room for `more` elements within the limit.
    bool hasRoomFor(std::size_t more) const;
    // The element number `segments[index]` has.
    std::size_t segmentNumber(std::size_t index) const;

    // The numbered lines, CRLF after each: " 1.ZHANG/SAN 2.LI/SI", " 3.  CA1501 Y ...".
    std::string elementLines() const;
    static std::string segmentLine(std::size_t number, const Segment& segment);

    // Cancels the given element numbers at once; false (and nothing changed) when any
    // of them is not a cancellable element.
    bool cancel(const std::vector<std::size_t>& numbers);

private:
    enum class Kind { Name, Segment, Contact, TimeLimit, Document, Remark, Fare, Office };
    struct Element {
        Kind kind;
        std::size_t index;
    };
    std::vector<Element> elements() const;
    void removePassenger(std::size_t index);
};
