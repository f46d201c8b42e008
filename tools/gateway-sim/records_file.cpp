/*
 * Turns a JSON file into records ready to load, checking each field on the way. readRecordsFile()
 * parses the text and passes the items of "records" to recordOf(), which applies the host entries
 * first, then adds segments, then queue numbers. The helpers report a bad value by throwing
 * Malformed, and readRecordsFile() adds the path and record number. The first bad record ends the
 * reading, so a caller gets the whole file or an exception.
 */
#include "records_file.h"

#include "record_entries.h"

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

using Json = nlohmann::json;

// Not derived from std::exception, so it has to be caught by its own type, as readRecordsFile()
// does.
struct Malformed {
    std::string what;
};

std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The reference points into the JSON object and is valid only while that object lives unchanged.
const std::string& text(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw Malformed{std::string("\"") + key + "\" must be a string"};
    return it->get_ref<const std::string&>();
}

// Gives minutes after midnight of the departure day: "0800" is 480, and "0130+1" is 90 + 1440 =
// 1530. The "+1" is accepted only where mayPassMidnight is set, which is for arrivals.
unsigned minutesOf(const std::string& value, bool mayPassMidnight) {
    static const std::regex pattern(R"(^(\d{2})(\d{2})(\+1)?$)");
    std::smatch match;
    if (!std::regex_match(value, match, pattern) || (match[3].matched && !mayPassMidnight))
        throw Malformed{"time \"" + value + "\" must be HHMM"};
    const unsigned hours = static_cast<unsigned>(std::stoi(match[1]));
    const unsigned minutes = static_cast<unsigned>(std::stoi(match[2]));
    if (hours > 23 || minutes > 59)
        throw Malformed{"time \"" + value + "\" must be HHMM"};
    return hours * 60 + minutes + (match[3].matched ? 24 * 60 : 0);
}

Segment segmentOf(const Json& item, travel_date::Date today) {
    if (!item.is_object())
        throw Malformed{"a segment must be an object"};
    static const std::regex flight(R"(^([A-Z0-9]{2})(\d{1,4})$)");
    static const std::regex route(R"(^([A-Z]{3})([A-Z]{3})$)");
    static const std::regex status(R"(^(HK|HL|UC|HX|TK|RR)$)");
    Segment segment;
    std::smatch match;
    // The match results hold iterators into the string they were made from, so code, and pair
    // further down, are named variables that outlive the reads of match.
    const std::string code = upper(text(item, "flight"));
    if (!std::regex_match(code, match, flight))
        throw Malformed{"flight \"" + code + "\" must be a carrier and a number, as CA1501"};
    segment.carrier = match[1];
    // The number loses leading zeros: "CA0015" is stored as 15. Four digits at most keep stoul in
    // range.
    segment.number = static_cast<unsigned>(std::stoul(match[2]));
    const std::string cls = upper(text(item, "class"));
    if (cls.size() != 1 || !std::isupper(static_cast<unsigned char>(cls[0])))
        throw Malformed{"class \"" + cls + "\" must be one letter"};
    segment.cls = cls[0];
    const auto date = travel_date::parseHostDate(text(item, "date"), today);
    if (!date)
        throw Malformed{"date \"" + text(item, "date") + "\" must be as 20DEC or 20DEC27"};
    segment.date = *date;
    const std::string pair = upper(text(item, "route"));
    // The pattern takes two groups of three letters, so "PEKPEK" passes it and needs the second
    // test.
    if (!std::regex_match(pair, match, route) || match[1] == match[2])
        throw Malformed{"route \"" + pair + "\" must be two airports, as PEKSHA"};
    segment.origin = match[1];
    segment.destination = match[2];
    segment.status = upper(text(item, "status"));
    if (!std::regex_match(segment.status, status))
        throw Malformed{"status \"" + segment.status + "\" must be HK, HL, UC, HX, TK or RR"};
    const auto seats = item.find("seats");
    // The order matters: the iterator may be read only once it is known not to be the end, and the
    // range is compared only for a whole number. A missing value, 1.5 and "2" in quotes are
    // refused alike.
    if (seats == item.end() || !seats->is_number_integer() || *seats < 1 || *seats > 9)
        throw Malformed{"\"seats\" must be a number from 1 to 9"};
    segment.seats = seats->get<int>();
    segment.departure = minutesOf(text(item, "departs"), false);
    segment.arrival = minutesOf(text(item, "arrives"), true);
    return segment;
}

LoadedRecord recordOf(const Json& item, travel_date::Date today) {
    if (!item.is_object())
        throw Malformed{"a record must be an object"};
    LoadedRecord loaded;
    loaded.record.locator = upper(text(item, "locator"));
    const auto entries = item.find("entries");
    if (entries == item.end() || !entries->is_array())
        throw Malformed{"\"entries\" must be an array of host entries"};
    for (const Json& entry : *entries) {
        if (!entry.is_string())
            throw Malformed{"\"entries\" must be an array of host entries"};
        // The entry patterns match capitals only, so the text is raised first. Remarks and
        // contacts are therefore stored in capitals too.
        const std::string typed = upper(entry.get<std::string>());
        if (!record_entries::isElementEntry(typed))
            throw Malformed{"\"" + typed + "\" is not a NM, CT, TKTL, SSR or RMK entry"};
        // Entries build on each other in file order: an SSR FOID entry for P1 fails unless an NM
        // entry came before it.
        if (const std::string error = record_entries::apply(loaded.record, typed, today);
            !error.empty())
            throw Malformed{"\"" + typed + "\": " + error};
    }
    const auto segments = item.find("segments");
    if (segments == item.end() || !segments->is_array())
        throw Malformed{"\"segments\" must be an array"};
    for (const Json& segment : *segments) {
        // Segments bypass record_entries, so the room check and its text are repeated here.
        if (!loaded.record.hasRoomFor(1))
            throw Malformed{"RECORD FULL - MAX 50 ELEMENTS"};
        loaded.record.segments.push_back(segmentOf(segment, today));
    }
    if (const auto queues = item.find("queues"); queues != item.end()) {
        if (!queues->is_array())
            throw Malformed{"\"queues\" must be an array of queue numbers"};
        for (const Json& queue : *queues) {
            // The upper bound is the value of QueueBoard::kMaxQueue written out, so the two have
            // to change together.
            if (!queue.is_number_integer() || queue < 0 || queue > 99)
                throw Malformed{"a queue must be a number from 0 to 99"};
            loaded.queues.push_back(queue.get<int>());
        }
    }
    return loaded;
}

} // namespace

std::vector<LoadedRecord> readRecordsFile(const std::string& path, travel_date::Date today) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read records file " + path);
    std::ostringstream content;
    content << in.rdbuf();
    // With false as the last argument, parse() returns a discarded value on bad JSON and does not
    // throw.
    const Json body = Json::parse(content.str(), nullptr, false);
    if (body.is_discarded())
        throw std::runtime_error(path + ": not valid JSON");
    // The end iterator stands both for a top level that is no object and for a missing "records"
    // key, so both get the same message.
    const auto records = body.is_object() ? body.find("records") : body.end();
    if (records == body.end() || !records->is_array())
        throw std::runtime_error(path + ": expected an object with a \"records\" array");
    std::vector<LoadedRecord> loaded;
    for (std::size_t i = 0; i < records->size(); ++i) {
        try {
            loaded.push_back(recordOf((*records)[i], today));
        } catch (const Malformed& error) {
            throw std::runtime_error(path + ": record " + std::to_string(i + 1) + ": " +
                                     error.what);
        }
    }
    return loaded;
}
