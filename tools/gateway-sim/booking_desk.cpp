/*
 * Carries out the booking entries of a host session: selling seats, adding and cancelling
 * elements, pricing, and storing, retrieving or cancelling whole records. Edits go to the
 * session's working record and reach the record store and the seat inventory only when end() calls
 * store(); cancelRecord() acts on the stored record at once. Retrieving remembers the version of
 * the stored record, and end() and cancelRecord() refuse to go on if it has changed since. load()
 * needs no session and puts complete records into the store through the same checks and the same
 * store() step.
 */
#include "booking_desk.h"

#include "fare_pricing.h"
#include "record_entries.h"

#include <chrono>
#include <ctime>
#include <regex>

namespace {

const char* const kFinishOrIgnore = "FINISH OR IGNORE\r\n";
const char* const kCheckElement = "CHECK ELEMENT NUMBER\r\n";
const char* const kSimultaneous = "SIMULTANEOUS CHANGES - IGNORE AND RETRIEVE AGAIN\r\n";

// For error texts from record_entries and fare_pricing, which arrive without a line end; the
// constants above already carry theirs.
std::string line(const std::string& text) {
    return text + "\r\n";
}

std::string trim(const std::string& text) {
    // Blank text has to be caught here, because substr() throws when its start is npos.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "3", "3/5", "3,5", "3-5": the element numbers an XE names; empty when malformed.
std::vector<std::size_t> elementNumbers(const std::string& text) {
    // list checks the text as a whole, then item picks out single numbers and ranges: "3/5" gives
    // 3 and 5, "3-5" gives 3, 4 and 5. Zero and repeated numbers are passed on for
    // BookingRecord::cancel() to judge.
    static const std::regex list(R"(^\d{1,3}(?:\s*[/,\-]\s*\d{1,3})*$)");
    static const std::regex item(R"((\d{1,3})(?:\s*-\s*(\d{1,3}))?)");
    std::vector<std::size_t> numbers;
    if (!std::regex_match(text, list))
        return numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item);
         it != std::sregex_iterator(); ++it) {
        const std::size_t first = std::stoul((*it)[1]);
        const std::size_t last = (*it)[2].matched ? std::stoul((*it)[2]) : first;
        // One bad range empties the whole result, so an entry is not carried out in part. The
        // upper bound also keeps the loop below short.
        if (last < first || last > kMaxElements)
            return {};
        for (std::size_t n = first; n <= last; ++n)
            numbers.push_back(n);
    }
    return numbers;
}

long long minutesSinceEpoch(travel_date::Date date, unsigned minutes) {
    using namespace std::chrono;
    // Takes the date and minutes as if they were UTC. With local times the result is not a true
    // instant, so use it only for the difference between two values made this way.
    return duration_cast<std::chrono::minutes>(sys_days{date}.time_since_epoch()).count() + minutes;
}

long long localMinutesNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r() fills the caller's struct instead of a shared static buffer, so calls on
    // several threads do not disturb each other.
    localtime_r(&now, &local);
    return minutesSinceEpoch(travel_date::today(),
                             static_cast<unsigned>(local.tm_hour * 60 + local.tm_min));
}

} // namespace

BookingDesk::BookingDesk(RecordStore& store, SeatInventory& seats, QueueBoard& queues,
                         travel_date::Date businessDate)
    : m_store(store), m_seats(seats), m_queues(queues), m_today(businessDate) {}

std::string BookingDesk::sell(HostSession& session, const std::string& entry) {
    static const std::regex pattern(R"(^SD\s*(\d{1,2})\s*([A-Z])\s*(\d)(\s*/\s*LL)?$)");
    std::smatch match;
    if (!std::regex_match(entry, match, pattern))
        return "CHECK FORMAT\r\n";
    if (session.flights.empty())
        return "NO DISPLAY\r\n";
    const std::size_t lineNumber = std::stoul(match[1]);
    const char cls = match[2].str().front();
    const int seats = std::stoi(match[3]);
    // Lines are numbered from 1 on the display, hence the check for 0 before 1 is subtracted.
    if (lineNumber == 0 || lineNumber > session.flights.size())
        return "CHECK LINE NUMBER\r\n";
    if (seats == 0)
        return "CHECK SEATS\r\n";
    const flight_data::Flight& flight = session.flights[lineNumber - 1];
    if (!flight.seats(cls))
        return "CHECK CLASS\r\n";
    BookingRecord& record = session.work.record;
    if (!record.hasRoomFor(1))
        return "RECORD FULL - MAX 50 ELEMENTS\r\n";

    Segment segment{flight.carrier,     flight.number, cls,   flight.date,      flight.origin,
                    flight.destination, "DK",          seats, flight.departure, flight.arrival};
    // The refused segment is still added to the record, with status UC, and the seat inventory is
    // not consulted.
    if (flight.refusesSales) {
        segment.status = "UC";
    } else {
        // Seats this record already sold on the flight and has not ended yet count too.
        const RecordStore::Stored* stored =
            record.locator.empty() ? nullptr : m_store.find(record.locator);
        // Stored seats are already out of the inventory, so only the difference counts. With 2
        // seats stored and 5 in work, pending is 3; if the inventory has 4 left, 1 remains and a
        // sale of 2 fails. pending can be negative when stored seats were cancelled in work, which
        // makes them available to this record again.
        const int pending = SeatInventory::heldBy(record.segments, segment) -
                            (stored ? SeatInventory::heldBy(stored->record.segments, segment) : 0);
        const int left = m_seats.seatsLeft(segment).value_or(0) - pending;
        if (left < seats) {
            if (!match[4].matched)
                return "UNABLE TO SELL\r\n";
            segment.status = "HL";
        }
    }
    // Nothing is taken from the inventory here. That happens in store(), which can still refuse if
    // the seats have gone by then.
    record.segments.push_back(segment);
    session.work.changed = true;
    return BookingRecord::segmentLine(record.segmentNumber(record.segments.size() - 1), segment);
}

std::string BookingDesk::addElements(HostSession& session, const std::string& entry) {
    // apply() edits the working record directly and signals success with an empty text; only then
    // is the work marked as changed.
    const std::string error = record_entries::apply(session.work.record, entry, m_today);
    if (!error.empty())
        return line(error);
    session.work.changed = true;
    return session.work.display();
}

// Returns an empty string when the record may be stored. All absent elements are reported
// together, and seats are compared with names only once nothing is absent. Each live segment must
// match: 2 names with a live segment for 3 seats is refused, while segments that are not live are
// ignored.
std::string BookingDesk::missingElements(const BookingRecord& record) const {
    std::string missing;
    bool live = false;
    for (const Segment& segment : record.segments)
        live = live || segment.isLive();
    if (record.passengers.empty())
        missing += "NEED NAME\r\n";
    if (!live)
        missing += "NEED SEGMENT\r\n";
    if (record.contacts.empty())
        missing += "NEED CONTACT\r\n";
    if (!record.timeLimit)
        missing += "NEED TKTL\r\n";
    if (!missing.empty())
        return missing;
    for (std::size_t i = 0; i < record.segments.size(); ++i) {
        const Segment& segment = record.segments[i];
        if (segment.isLive() && static_cast<std::size_t>(segment.seats) != record.passengers.size())
            return "SEATS AND NAMES DIFFER - ELEMENT " + std::to_string(record.segmentNumber(i)) +
                   "\r\n";
    }
    return {};
}

bool BookingDesk::timeLimitIsNear(const BookingRecord& record) const {
    if (!record.timeLimit)
        return false;
    const long long limit = minutesSinceEpoch(record.timeLimit->date, record.timeLimit->minutes);
    // At 13:00 the day before a 12:00 limit, 1380 minutes remain and the result is true; at 11:00
    // it is 1500 and false. A limit already past gives a negative difference and counts as near.
    return limit - localMinutesNow() <= 24 * 60;
}

// Changes DK to HK in the caller's record even if the seats are then refused, so callers pass a
// copy they can discard. before is the stored state being replaced, or null for a new record.
std::string BookingDesk::store(BookingRecord& record, const BookingRecord* before) {
    for (Segment& segment : record.segments) {
        if (segment.status == "DK")
            segment.status = "HK";
    }
    std::size_t shortSegment = 0;
    // Must come before put(): a refusal then leaves the stored record as it was. before may also
    // point into m_store, so it is not used after put().
    if (!m_seats.change(before ? before->segments : std::vector<Segment>{}, record.segments,
                        &shortSegment))
        return "UNABLE TO SELL - ELEMENT " + std::to_string(record.segmentNumber(shortSegment)) +
               "\r\n";
    m_store.put(record);
    if (timeLimitIsNear(record))
        m_queues.add(QueueBoard::kTimeLimitQueue, record.locator);
    return {};
}

std::string BookingDesk::end(HostSession& session) {
    WorkingRecord& work = session.work;
    if (const std::string missing = missingElements(work.record); !missing.empty())
        return missing;
    const RecordStore::Stored* stored = nullptr;
    if (!work.record.locator.empty()) {
        // The version noted on retrieval must still be the current one, otherwise this end would
        // overwrite another session's changes.
        stored = m_store.find(work.record.locator);
        // Someone else ended or cancelled it since it was retrieved.
        if (!stored || stored->version != work.version)
            return kSimultaneous;
    } else if (m_store.full()) {
        return "NO MORE RECORDS - MAX 1000 STORED\r\n";
    }
    // Working on a copy leaves the session's record with its DK segments and without a locator if
    // store() refuses, so the user can correct it and end again.
    BookingRecord ended = work.record;
    if (ended.locator.empty())
        ended.locator = m_store.newLocator();
    if (const std::string refused = store(ended, stored ? &stored->record : nullptr);
        !refused.empty())
        return refused;
    work.clear();
    return ended.locator + " -EOT SUCCESSFUL\r\n";
}

std::string BookingDesk::bringIntoWork(HostSession& session, const std::string& locator) {
    const RecordStore::Stored* stored = m_store.find(locator);
    if (!stored)
        return "NO PNR\r\n";
    // Replaces the work without looking for unfinished changes; retrieve() makes that check before
    // calling.
    session.work.load(stored->record, stored->version);
    return session.work.display();
}

std::string BookingDesk::retrieve(HostSession& session, const std::string& locator) {
    WorkingRecord& work = session.work;
    // Without a locator, or with that of the record in work, the working copy is shown again,
    // including changes not yet ended. It is not read anew from the store.
    if (locator.empty() || locator == work.record.locator) {
        if (work.empty())
            return "NO ACTIVE PNR\r\n";
        return work.display();
    }
    static const std::regex pattern(R"(^[A-Z0-9]{6}$)");
    if (!std::regex_match(locator, pattern))
        return "CHECK PNR\r\n";
    if (work.hasChanges())
        return kFinishOrIgnore;
    return bringIntoWork(session, locator);
}

std::string BookingDesk::cancelElements(HostSession& session, const std::string& args) {
    static const std::regex legacy(R"(^[\s/:]*([0-9][0-9,/\-]*)\s*$)");
    WorkingRecord& work = session.work;
    const std::string text = trim(args);
    if (work.empty()) {
        // Nothing in work: the plain acknowledgements the host has always given.
        std::smatch match;
        if (text.empty())
            return "OK - CANCELLED\r\n";
        if (!std::regex_match(args, match, legacy))
            return kCheckElement;
        // Only an acknowledgement that repeats the numbers as typed, such as 3/5; no record is
        // touched.
        return "OK - ELEMENT " + match[1].str() + " CANCELLED\r\n";
    }
    // Skips separators typed before the first number. If nothing else is left, elementNumbers()
    // gets an empty string and the entry is rejected.
    const std::size_t start = text.find_first_not_of("/: ");
    const std::vector<std::size_t> numbers =
        elementNumbers(start == std::string::npos ? std::string() : text.substr(start));
    if (numbers.empty() || !work.record.cancel(numbers))
        return kCheckElement;
    work.changed = true;
    return work.display();
}

std::string BookingDesk::cancelRecord(HostSession& session) {
    WorkingRecord& work = session.work;
    if (work.record.locator.empty())
        return work.empty() ? "NO PNR\r\n" : "NO PNR - ENTER I TO IGNORE\r\n";
    const RecordStore::Stored* stored = m_store.find(work.record.locator);
    if (!stored || stored->version != work.version)
        return kSimultaneous;
    // Copied because work.clear() comes before the locator is used in the reply.
    const std::string locator = work.record.locator;
    // Gives back the seats of the stored segments, not those in work, since unfinished sales never
    // left the inventory. This has to precede remove(), because stored points into m_store.
    m_seats.change(stored->record.segments, {});
    m_store.remove(locator);
    m_queues.removeEverywhere(locator);
    work.clear();
    return locator + " -PNR CANCELLED\r\n";
}

// The flight list goes too, so the next SD answers NO DISPLAY until flights are shown again.
// Stored records and the seat inventory are untouched.
std::string BookingDesk::ignore(HostSession& session) {
    session.work.clear();
    session.pages.clear();
    session.display.clear();
    session.flights.clear();
    return "IGNORED - WORK AREA CLEARED\r\n";
}

std::string BookingDesk::price(HostSession& session, const std::string& args) {
    if (trim(args) != ":A")
        return "CHECK FORMAT\r\n";
    BookingRecord& record = session.work.record;
    const fare_pricing::Result priced = fare_pricing::price(record);
    if (!priced.error.empty())
        return line(priced.error);
    // The new fare lines take the place of any earlier ones.
    const std::size_t earlier = record.fareLines.size();
    // Only growth needs room: replacing 2 fare lines with 3 needs space for 1. Comparing first
    // keeps the unsigned subtraction from wrapping round.
    if (priced.fareLines.size() > earlier && !record.hasRoomFor(priced.fareLines.size() - earlier))
        return "RECORD FULL - MAX 50 ELEMENTS\r\n";
    record.fareLines = priced.fareLines;
    session.work.changed = true;
    return priced.text;
}

// Returns an empty string on success, otherwise a single error text without a line end; of several
// missing elements only the first is named. The queues are filled last, once the record is in the
// store.
std::string BookingDesk::load(BookingRecord record, const std::vector<int>& queues) {
    static const std::regex pattern(R"(^[A-Z0-9]{6}$)");
    if (!std::regex_match(record.locator, pattern))
        return "CHECK PNR";
    if (m_store.find(record.locator))
        return "DUPLICATE PNR";
    if (m_store.full())
        return "NO MORE RECORDS - MAX 1000 STORED";
    if (std::string missing = missingElements(record); !missing.empty())
        return missing.substr(0, missing.find("\r\n"));
    if (std::string refused = store(record, nullptr); !refused.empty())
        return refused.substr(0, refused.size() - 2);
    for (const int queue : queues)
        m_queues.add(queue, record.locator);
    return {};
}
