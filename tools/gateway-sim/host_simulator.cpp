/*
 * Runs terminal entries against shared accounts, sessions, seats, records and queues. connect()
 * stores a session under a random id; command() finds it and passes the entry to run(), which
 * answers displays itself and hands the rest to booking() for the booking and queue desks. One
 * mutex guards the sessions and desks: public methods take it, and the private ones called from
 * them rely on it being held. An unknown or closed session is a failed command, while a bad entry
 * is a successful one whose text states the problem.
 */
#include "host_simulator.h"

#include "flight_data.h"
#include "record_entries.h"
#include "sample_records.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <regex>
#include <stdexcept>

namespace {

const char* const kIllegalEntry = "ILLEGAL ENTRY\r\n";
// Host entries are one short line; longer input is refused before any parsing
// (the standard regex engine recurses per character).
constexpr std::size_t kMaxEntry = 256;

std::string upper(std::string text) {
    // toupper() is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone has to leave here, since substr() would throw on a start of npos.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The argument after a command word and its separators: "RT/ABC234" gives "ABC234".
std::string argument(const std::string& args) {
    const auto first = args.find_first_not_of(" \t/:");
    return first == std::string::npos ? std::string() : trim(args.substr(first));
}

std::string clockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", local.tm_hour, local.tm_min);
    return buffer;
}

} // namespace

// Members are built in the order the header declares them: m_entropy has to precede m_store, which
// it seeds, and the store, seats and queues have to precede the desks that are given them.
HostSimulator::HostSimulator(AccountList accounts, travel_date::Date businessDate)
    : m_accounts(std::move(accounts)), m_businessDate(businessDate), m_store(m_entropy()),
      m_booking(m_store, m_seats, m_queues, businessDate), m_queueDesk(m_queues, m_booking) {
    for (const LoadedRecord& sample : sample_records::make(businessDate)) {
        // A sample that does not load is a mistake in built-in data, so construction fails rather
        // than starting without it.
        if (const std::string error = load(sample); !error.empty())
            throw std::logic_error("sample record " + sample.record.locator + ": " + error);
    }
}

std::string HostSimulator::load(const LoadedRecord& loaded) {
    // The mutex is not recursive, so the caller must not hold it; the constructor calls this
    // without it.
    std::lock_guard lock(m_mutex);
    return m_booking.load(loaded.record, loaded.queues);
}

HostSimulator::ConnectResult HostSimulator::connect(const std::string& username,
                                                    const std::string& password) {
    // Checked before the lock is taken, so a sign-in attempt does not hold up running commands
    // while its password is verified.
    if (!m_accounts.verify(username, password))
        return {false, {}, "SIGN IN REJECTED - CHECK USER ID AND PASSWORD"};
    std::lock_guard lock(m_mutex);
    HostSession session;
    session.username = upper(username);
    session.signedInAt = clockNow();
    // Gives 1000 to 9999, a four-digit number for the DA display; nothing keeps it unique.
    session.pid = 1000 + static_cast<unsigned>(m_entropy() % 9000);
    std::string id = newSessionId();
    m_sessions.emplace(id, std::move(session));
    return {true, id, "SIGNED IN"};
}

HostSimulator::CommandResult HostSimulator::command(const std::string& sessionId,
                                                    const std::string& cmd) {
    // Held until the entry has run, so entries from all sessions are carried out one at a time and
    // two sales cannot interleave.
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return {false, {}, "SESSION NOT FOUND"};
    if (!it->second.open)
        return {false, {}, "SESSION CLOSED - SIGN IN AGAIN"};
    return {true, run(it->second, cmd), {}};
}

bool HostSimulator::disconnect(const std::string& sessionId) {
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end() || !it->second.open)
        return false;
    // Kept, marked closed, so a late command gets "closed" rather than "not found".
    // What was in work and never ended goes, as on a real sign-off.
    it->second.open = false;
    it->second.pages.clear();
    it->second.flights.clear();
    it->second.work.clear();
    return true;
}

std::string HostSimulator::run(HostSession& session, const std::string& cmd) {
    const std::string entry = upper(trim(cmd));
    if (entry.empty())
        return {};
    // The size is taken after trimming: 256 characters pass, 257 do not.
    if (entry.size() > kMaxEntry)
        return "ENTRY TOO LONG\r\n";
    // The separator stays with the arguments: "AVH/PEKSHA" splits into "AVH" and "/PEKSHA", and
    // the patterns further on skip the slash.
    const std::size_t tokenEnd = entry.find_first_of(" \t\r\n/:");
    const std::string token = entry.substr(0, tokenEnd);
    const std::string args = tokenEnd == std::string::npos ? "" : entry.substr(tokenEnd);

    if (token == "AV" || token == "AVH")
        return availability(session, args, entry);
    // "AVPEKSHA": the city pair glued to the command, as hosts allow.
    if (token.size() == 8 && token.rfind("AV", 0) == 0)
        return availability(session, token.substr(2) + args, entry);
    if (token == "QTE")
        return fareQuote(session, args);
    // With anything after it, DA is not taken here and falls through to booking(); the same goes
    // for PN, MD and PB.
    if (token == "DA" && trim(args).empty())
        return workArea(session);
    if ((token == "PN" || token == "MD") && trim(args).empty())
        return page(session, 1);
    if (token == "PB" && trim(args).empty())
        return page(session, -1);
    return booking(session, entry, token, args);
}

std::string HostSimulator::booking(HostSession& session, const std::string& entry,
                                   const std::string& token, const std::string& args) {
    const bool alone = trim(args).empty();
    if (entry == "@" || entry == "\\")
        return m_booking.end(session);
    // The whole entry is passed because details may be glued to the word, which is why only the
    // prefix is compared.
    if (token.rfind("SD", 0) == 0)
        return m_booking.sell(session, entry);
    // Asked before the tests below, so an entry recognised here never reaches them.
    if (record_entries::isElementEntry(entry))
        return m_booking.addElements(session, entry);
    if (token == "RT")
        return m_booking.retrieve(session, argument(args));
    // "RTABC234": the locator glued to the command.
    if (token.size() == 8 && token.rfind("RT", 0) == 0 && alone)
        return m_booking.retrieve(session, token.substr(2));
    // Must come before the "XE" prefix test, which would otherwise take this as a request to
    // cancel elements "PNR".
    if (token == "XEPNR" && alone)
        return m_booking.cancelRecord(session);
    // Rejoins what was glued to the word with the rest: "XE1/2" passes on "1/2".
    if (token.rfind("XE", 0) == 0)
        return m_booking.cancelElements(session, token.substr(2) + args);
    if ((token == "I" || token == "IG") && alone)
        return m_booking.ignore(session);
    if (token == "PAT")
        return m_booking.price(session, args);
    if (token == "QT" && alone)
        return m_queueDesk.counts();
    if (token.rfind("QS", 0) == 0)
        return m_queueDesk.start(session, token.substr(2) + args);
    if (token == "QN" && alone)
        return m_queueDesk.next(session);
    if (token == "QD" && alone)
        return m_queueDesk.leave(session);
    return kIllegalEntry;
}

std::string HostSimulator::availability(HostSession& session, const std::string& args,
                                        const std::string& display) {
    // Compiled once, on first use. It expects capitals, which run() has already made. The cities
    // may be glued together, but a date needs a separator: "PEKSHA/15AUG" matches and
    // "PEKSHA15AUG" does not.
    static const std::regex pattern(
        R"(^[\s/:]*([A-Z]{3})[\s/]*([A-Z]{3})(?:[\s/]+(\d{1,2}[A-Z]{3}(?:\d{2})?))?\s*$)");
    std::smatch match;
    if (!std::regex_match(args, match, pattern) || match[1] == match[2])
        return "CHECK CITY PAIR\r\n";
    travel_date::Date date = m_businessDate;
    if (match[3].matched) {
        const auto parsed = travel_date::parseHostDate(match[3].str(), m_businessDate);
        if (!parsed)
            return "CHECK DATE\r\n";
        date = *parsed;
    }
    // The session changes only after every check has passed, so a refused entry leaves the
    // previous display in place for PN, PB and SD.
    session.origin = match[1];
    session.destination = match[2];
    session.date = date;
    session.flights = flight_data::availabilityFlights(session.origin, session.destination, date);
    // Only the displayed pages take earlier sales into account; session.flights keeps the
    // scheduled seats.
    session.pages = flight_data::availabilityPages(m_seats.withSeatsLeft(session.flights),
                                                   session.origin, session.destination, date);
    session.page = 0;
    session.display = display;
    // front() needs at least one page, so availabilityPages() must return one even for an empty
    // flight list.
    return session.pages.front();
}

std::string HostSimulator::fareQuote(HostSession& session, const std::string& args) {
    // The city pair is optional as a whole: "QTE" alone matches, one city does not.
    static const std::regex pattern(R"(^[\s/:]*(?:([A-Z]{3})[\s/]*([A-Z]{3}))?\s*$)");
    std::smatch match;
    if (!std::regex_match(args, match, pattern) || (match[1].matched && match[1] == match[2]))
        return "CHECK CITY PAIR\n";
    // A pair typed here is priced for the business date, not the date of the last display, and
    // leaves the session unchanged.
    if (match[1].matched)
        return flight_data::fareQuote(match[1], match[2], m_businessDate);
    // The origin stays empty until the first AV entry that succeeds.
    if (session.origin.empty())
        return "NO ITINERARY - ENTER QTE PEKSHA OR DISPLAY AV FIRST\n";
    return flight_data::fareQuote(session.origin, session.destination, session.date);
}

std::string HostSimulator::workArea(const HostSession& session) const {
    char first[96];
    std::snprintf(first, sizeof first, " A*  %-10s PID %-6u SIGNED IN %s\r\n",
                  session.username.substr(0, 10).c_str(), session.pid, session.signedInAt.c_str());
    std::string text = first;
    for (const char area : {'B', 'C', 'D', 'E'})
        text += std::string(" ") + area + "   AVAIL\r\n";
    // Pages are stored from 0 and shown from 1, so index 1 of 3 pages reads "PAGE 2/3".
    if (session.display.empty())
        text += " NO ACTIVE DISPLAY\r\n";
    else
        text += " LAST DISPLAY  " + session.display + "  PAGE " + std::to_string(session.page + 1) +
                "/" + std::to_string(session.pages.size()) + "\r\n";
    text += " HELP [working areas](https://help.sablo.example/da)\r\n";
    return text;
}

std::string HostSimulator::page(HostSession& session, int step) {
    if (session.pages.empty())
        return "NO DISPLAY\r\n";
    // Adding 1 to the index, rather than taking 1 from the size, avoids unsigned wraparound.
    if (step > 0 && session.page + 1 >= session.pages.size())
        return "LAST PAGE\r\n";
    // Stops the index from wrapping below zero in the subtraction that follows.
    if (step < 0 && session.page == 0)
        return "FIRST PAGE\r\n";
    session.page = step > 0 ? session.page + 1 : session.page - 1;
    return session.pages[session.page];
}

std::string HostSimulator::newSessionId() {
    // Unguessable: a session id is all a later command needs to act as that user.
    char buffer[40];
    // Zero padding gives each id the same length: "SIM-" and 24 hex digits, 28 characters in a
    // buffer of 40.
    std::snprintf(buffer, sizeof buffer, "SIM-%08x%08x%08x", m_entropy(), m_entropy(), m_entropy());
    return buffer;
}
