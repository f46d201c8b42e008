/*
 * Parses typed entries and adds what they name to a booking record. apply() picks a handler by the
 * entry's first word, and the handler returns an error text or an empty string. Handlers finish
 * their checks before they touch the record, which is what keeps it unchanged on an error.
 */
#include "record_entries.h"

#include <regex>

namespace record_entries {

namespace {

const char* const kRecordFull = "RECORD FULL - MAX 50 ELEMENTS";

// Cuts at the first space or slash: "TKTL/1200/18DEC/PEK001" gives "TKTL". With neither in the
// entry, find_first_of returns npos and the whole entry is the word.
std::string firstWord(const std::string& entry) {
    return entry.substr(0, entry.find_first_of(" /"));
}

std::string rest(const std::string& entry, std::size_t from) {
    const std::size_t start = entry.find_first_not_of(' ', from);
    return start == std::string::npos ? std::string() : entry.substr(start);
}

std::string names(BookingRecord& record, const std::string& entry) {
    // NM1ZHANG/SAN 1LI/SI CHD: each name after the count of people who bear it,
    // which is always 1 here.
    static const std::regex whole(R"(^NM\s*(?:1[A-Z]{1,30}/[A-Z]{1,30}(?:\s+CHD)?\s*)+$)");
    static const std::regex one(R"(1([A-Z]{1,30}/[A-Z]{1,30})(\s+CHD)?)");
    // The whole entry has to match first, because the iterator below silently skips text that does
    // not look like a name. The match also guarantees the two letters that begin() + 2 steps over.
    if (!std::regex_match(entry, whole))
        return "CHECK NAME";
    std::vector<Passenger> added;
    for (auto it = std::sregex_iterator(entry.begin() + 2, entry.end(), one);
         it != std::sregex_iterator(); ++it)
        added.push_back({(*it)[1].str(), (*it)[2].matched});
    // Names are collected before this check, so an entry that does not fit adds none of them.
    if (!record.hasRoomFor(added.size()))
        return kRecordFull;
    record.passengers.insert(record.passengers.end(), added.begin(), added.end());
    return {};
}

std::string contact(BookingRecord& record, const std::string& entry) {
    const std::string text = rest(entry, 2);
    // "CT/123" has the first word CT but is refused here, as a space must follow. Further spaces
    // are dropped from the stored text.
    if (entry.size() < 3 || entry[2] != ' ' || text.empty())
        return "CHECK CONTACT";
    if (!record.hasRoomFor(1))
        return kRecordFull;
    record.contacts.push_back(text);
    return {};
}

std::string timeLimit(BookingRecord& record, const std::string& entry, travel_date::Date today) {
    static const std::regex pattern(
        R"(^TKTL\s*/\s*(\d{2})(\d{2})\s*/\s*(\d{1,2}[A-Z]{3}(?:\d{2})?)\s*/\s*([A-Z]{3}\d{3})$)");
    std::smatch match;
    if (!std::regex_match(entry, match, pattern))
        return "CHECK TKTL";
    const unsigned hours = static_cast<unsigned>(std::stoi(match[1]));
    const unsigned minutes = static_cast<unsigned>(std::stoi(match[2]));
    // The pattern checks digits only, so 2400 and 1260 get this far and are refused here.
    if (hours > 23 || minutes > 59)
        return "CHECK TIME";
    const auto date = travel_date::parseHostDate(match[3].str(), today);
    if (!date)
        return "CHECK DATE";
    // One time limit per record: a new one takes the old one's place.
    if (!record.timeLimit && !record.hasRoomFor(1))
        return kRecordFull;
    // Kept as minutes after midnight: 1200 becomes 12 * 60 + 0 = 720. A full record can still have
    // its existing limit replaced, since that adds no element.
    record.timeLimit = TimeLimit{hours * 60 + minutes, *date, match[4]};
    return {};
}

std::string document(BookingRecord& record, const std::string& entry) {
    static const std::regex pattern(
        R"(^SSR\s+FOID\s+([A-Z0-9]{2})\s+HK1\s+NI([A-Z0-9]{1,20})\s*/\s*P(\d{1,2})$)");
    std::smatch match;
    if (!std::regex_match(entry, match, pattern))
        return "CHECK SSR";
    const std::size_t passenger = static_cast<std::size_t>(std::stoi(match[3]));
    // P1 means the first passenger, so the names must be in the record before the document. P0 is
    // refused because passenger - 1 below would wrap around.
    if (passenger == 0 || passenger > record.passengers.size())
        return "CHECK PASSENGER NUMBER";
    if (!record.hasRoomFor(1))
        return kRecordFull;
    record.documents.push_back({match[1], match[2], passenger - 1});
    return {};
}

std::string remark(BookingRecord& record, const std::string& entry) {
    const std::string text = rest(entry, 3);
    if (entry.size() < 4 || entry[3] != ' ' || text.empty())
        return "CHECK REMARK";
    if (!record.hasRoomFor(1))
        return kRecordFull;
    record.remarks.push_back(text);
    return {};
}

bool isNames(const std::string& entry) {
    // "NM" alone as a word, or glued to the first count: "NM1ZHANG/SAN".
    return firstWord(entry) == "NM" ||
           (entry.rfind("NM", 0) == 0 && entry.size() > 2 && entry[2] >= '0' && entry[2] <= '9');
}

} // namespace

// Must know the same words as apply(). The records file reader asks here first, to report an
// unknown entry in its own words.
bool isElementEntry(const std::string& entry) {
    const std::string word = firstWord(entry);
    return isNames(entry) || word == "CT" || word == "TKTL" || word == "SSR" || word == "RMK";
}

std::string apply(BookingRecord& record, const std::string& entry, travel_date::Date today) {
    // Names are tested before the word, since the first word of "NM1ZHANG/SAN" is "NM1ZHANG".
    if (isNames(entry))
        return names(record, entry);
    const std::string word = firstWord(entry);
    if (word == "CT")
        return contact(record, entry);
    if (word == "TKTL")
        return timeLimit(record, entry, today);
    if (word == "SSR")
        return document(record, entry);
    if (word == "RMK")
        return remark(record, entry);
    return "ILLEGAL ENTRY";
}

} // namespace record_entries
