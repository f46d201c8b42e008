/*
 * Turns a booking record into the numbered lines a host shows, and cancels entries by those same
 * numbers. Numbers are not stored: they follow from the order of the lists, so the element list,
 * the count, the segment number and the printed lines must all agree on one order. The office line
 * comes last and exists only while the record holds something else. A cancel maps its numbers to
 * pairs of kind and index, checks them all, and only then erases.
 */
#include "booking_record.h"

#include "flight_data.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string twoLetterWeekday(travel_date::Date date) {
    return travel_date::weekday(date).substr(0, 2);
}

std::string hhmm(unsigned minutes) {
    return flight_data::clock(minutes);
}

// The number is right-aligned to two places, so " 7." and "12." line up. Only the number goes
// through the fixed buffer; the text is appended as a string and is never cut.
std::string numbered(std::size_t number, const std::string& text) {
    char head[8];
    std::snprintf(head, sizeof head, "%2zu.", number);
    return head + text + "\r\n";
}

} // namespace

bool Segment::holdsSeats() const {
    return status == "HK" || status == "DK" || status == "TK" || status == "RR";
}

// A waitlisted HL segment keeps no seats but still counts here. UC and HX fail both tests, so a
// record holding only those has no live segment.
bool Segment::isLive() const {
    return holdsSeats() || status == "HL";
}

bool BookingRecord::empty() const {
    return passengers.empty() && segments.empty() && contacts.empty() && !timeLimit &&
           documents.empty() && remarks.empty() && fareLines.empty();
}

// Adds up the lists that elements() walks without building that vector. A new kind of element has
// to be added to both, and to empty() and elementLines().
std::size_t BookingRecord::elementCount() const {
    if (empty())
        return 0;
    return passengers.size() + segments.size() + contacts.size() + (timeLimit ? 1 : 0) +
           documents.size() + remarks.size() + fareLines.size() + 1;
}

bool BookingRecord::hasRoomFor(std::size_t more) const {
    // The first element brings the office line with it, so an empty record already counts as one:
    // it has room for 49 more, not 50.
    const std::size_t withOffice = empty() ? 1 : elementCount();
    return withOffice + more <= kMaxElements;
}

// Only names come before the segments, so with two passengers segments[0] is element 3.
std::size_t BookingRecord::segmentNumber(std::size_t index) const {
    return passengers.size() + index + 1;
}

// Entry i of the result is element number i + 1 and names the list and the index within it. With
// two names, one segment and one contact, number 4 is contact 0 and number 5 is the office.
std::vector<BookingRecord::Element> BookingRecord::elements() const {
    std::vector<Element> out;
    if (empty())
        return out;
    auto add = [&](Kind kind, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back({kind, i});
    };
    add(Kind::Name, passengers.size());
    add(Kind::Segment, segments.size());
    add(Kind::Contact, contacts.size());
    add(Kind::TimeLimit, timeLimit ? 1 : 0);
    add(Kind::Document, documents.size());
    add(Kind::Remark, remarks.size());
    add(Kind::Fare, fareLines.size());
    add(Kind::Office, 1);
    return out;
}

std::string BookingRecord::segmentLine(std::size_t number, const Segment& segment) {
    // Arrival counts on from midnight of the departure date. An arrival of 1500 minutes is printed
    // as 0100+1: the clock text wraps at 24 hours and the suffix keeps the day.
    const bool nextDay = segment.arrival >= 24 * 60;
    char line[96];
    std::snprintf(line, sizeof line, "  %-6s %c   %s%s  %s%s %s%d   %s %-6s        E",
                  segment.flight().c_str(), segment.cls, twoLetterWeekday(segment.date).c_str(),
                  travel_date::dayMonth(segment.date).c_str(), segment.origin.c_str(),
                  segment.destination.c_str(), segment.status.c_str(), segment.seats,
                  hhmm(segment.departure).c_str(),
                  (hhmm(segment.arrival) + (nextDay ? "+1" : "")).c_str());
    return numbered(number, line);
}

std::string BookingRecord::elementLines() const {
    std::string text;
    std::size_t number = 0;
    if (!passengers.empty()) {
        // All names share the first line: " 1.ZHANG/SAN 2.LI/SI".
        std::string names;
        for (const Passenger& passenger : passengers) {
            ++number;
            char head[8];
            // The first name is padded like the start of every other line; later names follow on
            // the same line and need just one space.
            std::snprintf(head, sizeof head, number == 1 ? "%2zu." : " %zu.", number);
            names += head + passenger.name + (passenger.child ? " CHD" : "");
        }
        text += names + "\r\n";
    }
    for (const Segment& segment : segments)
        text += segmentLine(++number, segment);
    for (const std::string& contact : contacts)
        text += numbered(++number, "CT " + contact);
    if (timeLimit)
        text += numbered(++number, "TKTL/" + hhmm(timeLimit->minutes) + "/" +
                                       travel_date::dayMonth(timeLimit->date) + "/" +
                                       timeLimit->office);
    // Documents hold a zero-based passenger index, while /P starts at one and so equals the
    // element number of the name.
    for (const IdentityDocument& document : documents)
        text += numbered(++number, "SSR FOID " + document.carrier + " HK1 NI" + document.number +
                                       "/P" + std::to_string(document.passenger + 1));
    for (const std::string& remark : remarks)
        text += numbered(++number, "RMK " + remark);
    for (const std::string& fare : fareLines)
        text += numbered(++number, fare);
    if (!empty())
        text += numbered(++number, kOffice);
    return text;
}

bool BookingRecord::cancel(const std::vector<std::size_t>& numbers) {
    const std::vector<Element> all = elements();
    std::vector<Element> chosen;
    for (const std::size_t number : numbers) {
        // Zero, a number past the end or the office line refuses the whole request before any list
        // is touched, so no half-done cancel is left behind. An empty list of numbers passes and
        // changes nothing.
        if (number == 0 || number > all.size() || all[number - 1].kind == Kind::Office)
            return false;
        chosen.push_back(all[number - 1]);
    }
    // From the back, so the indexes still to remove stay valid.
    std::sort(chosen.begin(), chosen.end(), [](const Element& a, const Element& b) {
        // Kinds run backwards as well, which puts names after documents. Removing a passenger
        // erases documents on its own, and document indexes chosen earlier would be stale if names
        // went first.
        return a.kind != b.kind ? a.kind > b.kind : a.index > b.index;
    });
    // Sorting has put repeats side by side, so 3/3 removes one element. Without this step the
    // second erase would hit the neighbour that moved into the gap.
    chosen.erase(std::unique(chosen.begin(), chosen.end(),
                             [](const Element& a, const Element& b) {
                                 return a.kind == b.kind && a.index == b.index;
                             }),
                 chosen.end());
    for (const Element& element : chosen) {
        const auto at = static_cast<std::ptrdiff_t>(element.index);
        switch (element.kind) {
        case Kind::Name:
            removePassenger(element.index);
            break;
        case Kind::Segment:
            segments.erase(segments.begin() + at);
            break;
        case Kind::Contact:
            contacts.erase(contacts.begin() + at);
            break;
        case Kind::TimeLimit:
            timeLimit.reset();
            break;
        case Kind::Document:
            documents.erase(documents.begin() + at);
            break;
        case Kind::Remark:
            remarks.erase(remarks.begin() + at);
            break;
        case Kind::Fare:
            fareLines.erase(fareLines.begin() + at);
            break;
        case Kind::Office:
            break;
        }
    }
    return true;
}

void BookingRecord::removePassenger(std::size_t index) {
    passengers.erase(passengers.begin() + static_cast<std::ptrdiff_t>(index));
    // A passenger's documents go with them; later passengers move up one number.
    std::erase_if(documents, [index](const IdentityDocument& document) {
        return document.passenger == index;
    });
    // With three passengers, removing index 0 changes a document of passenger 2 to passenger 1, so
    // its line shows /P2 where it showed /P3.
    for (IdentityDocument& document : documents) {
        if (document.passenger > index)
            document.passenger -= 1;
    }
}
