/*
 * Makes up availability displays and fare tables that look random but depend only on the route and
 * date passed in. stableHash turns these into a seed, SplitMix draws numbers from it, and the
 * helpers format them as text. The draws form one sequence, so adding, removing or reordering a
 * draw changes everything generated after it. There is no shared state, and calls may come in any
 * order.
 */
#include "flight_data.h"

#include <array>
#include <cstdio>

namespace flight_data {

namespace {

// Entries are picked by drawn index, so changing the order or size of these tables changes the
// generated displays.
constexpr std::array<const char*, 12> kCarriers = {"CA", "MU", "CZ", "HU", "FM", "3U",
                                                   "ZH", "MF", "HO", "9C", "KN", "SC"};
constexpr std::array<const char*, 8> kEquipment = {"320", "321", "333", "738",
                                                   "789", "77W", "32N", "359"};
constexpr std::array<char, 6> kMeals = {'S', 'L', 'D', 'B', 'M', 'G'};
// Full-service cabins: three cabins and their booking classes, about 70 columns of codes.
constexpr const char* kFullClasses = "FAJCDZRGEYBMHKLQSVTXNU";
constexpr const char* kShortClasses = "YBMHKLQ";

// Small generator with a fixed algorithm, so the text does not change with the
// standard library's distributions.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        // The unsigned sum and products are meant to wrap at 64 bits; the shifts then carry high
        // bits down into the low ones, which below depends on.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1; bound must not be zero.
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }

private:
    std::uint64_t m_state;
};

// Serves only as seed text, so the missing zero padding does not matter. The dashes do: without
// them January 11 and November 1 would give the same key.
std::string dateKey(travel_date::Date date) {
    return std::to_string(static_cast<int>(date.year())) + "-" +
           std::to_string(static_cast<unsigned>(date.month())) + "-" +
           std::to_string(static_cast<unsigned>(date.day()));
}

// Takes minutes since midnight and wraps past the end of the day: 1475 is 24 hours and 35 minutes
// and prints as "0035".
std::string clock(unsigned minutes) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02u%02u", (minutes / 60) % 24, minutes % 60);
    return buffer;
}

char seatStatus(SplitMix& random) {
    // Of 20 equally likely rolls, 4 mean no seats, 7 mean "A" and the other 9 lead to a second
    // draw for a digit from 1 to 9.
    const unsigned roll = random.below(20);
    if (roll < 4)
        return '0';
    if (roll < 11)
        return 'A';
    return static_cast<char>('1' + random.below(9));
}

std::string classCodes(SplitMix& random, const char* classes) {
    std::string out;
    for (const char* cls = classes; *cls; ++cls) {
        if (!out.empty())
            out += ' ';
        out += *cls;
        out += seatStatus(random);
    }
    return out;
}

std::string flightLine(SplitMix& random, unsigned index, const std::string& pair,
                       unsigned departure, unsigned blockMinutes) {
    // The third flight of every page is a mainline one, so each page has at least one
    // line wider than the terminal.
    const bool flagship = index % kFlightsPerPage == 3;
    // The && skips the draw for a flagship line, so such a line uses up fewer numbers. A shared
    // flight in turn never gets the full class list.
    const bool shared = !flagship && random.below(4) == 0;
    const bool fullService = flagship || (!shared && random.below(3) != 0);
    const char* carrier = kCarriers[random.below(kCarriers.size())];
    const unsigned number = 1000 + random.below(8999);
    const unsigned arrival = departure + blockMinutes + random.below(16);
    // 1440 minutes or more after midnight is the next day; clock drops the day, so "+1" has to
    // show it.
    const bool nextDay = arrival >= 24 * 60;
    const char* equipment = kEquipment[random.below(kEquipment.size())];
    const char meal = kMeals[random.below(kMeals.size())];
    const bool directSell = random.below(4) != 0;

    char head[64];
    // With three-letter cities this comes to 43 characters, well inside the buffer. The two blanks
    // in place of "+1" keep the columns aligned. The DS mark adds 4, then 22 full classes take 65
    // columns and 7 short ones 20, so lines are 112 or 67 wide.
    std::snprintf(head, sizeof head, "%2u%c %c%s%-5u %s %s %s%s %s 0 %c  E ", index,
                  index == 1 ? '-' : ' ', shared ? '*' : ' ', carrier, number, pair.c_str(),
                  clock(departure).c_str(), clock(arrival).c_str(), nextDay ? "+1" : "  ",
                  equipment, meal);
    std::string line = head;
    line += directSell ? "DS# " : "DS! ";
    line += classCodes(random, fullService ? kFullClasses : kShortClasses);
    return line;
}

} // namespace

// This is 64-bit FNV-1a. std::hash would not do, as its values may differ between standard
// libraries and the displays would change with them.
std::uint64_t stableHash(const std::string& text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

std::vector<std::string> availabilityPages(const std::string& origin,
                                           const std::string& destination, travel_date::Date date) {
    const std::string pair = origin + destination;
    // The block time belongs to the route, the rest of the schedule to the day.
    SplitMix routeRandom(stableHash(pair));
    // Between 65 and 224 minutes, the same on every date for a route.
    const unsigned blockMinutes = 65 + routeRandom.below(160);
    SplitMix random(stableHash(pair + "|" + dateKey(date)));
    // Gives 7 to 12 flights, so there is always at least one page.
    const unsigned flights = 7 + random.below(6);

    std::vector<std::string> lines;
    // The first departure lies between 06:30 and 07:09; each later one follows 35 to 124 minutes
    // after the one before, which keeps the list in time order.
    unsigned departure = 6 * 60 + 30 + random.below(40);
    for (unsigned i = 1; i <= flights; ++i) {
        lines.push_back(flightLine(random, i, pair, departure, blockMinutes));
        departure += 35 + random.below(90);
    }

    // Rounds up so that a partly filled last page counts: with five flights to a page, 7 flights
    // would give (7 + 4) / 5 = 2.
    const std::size_t pageCount = (lines.size() + kFlightsPerPage - 1) / kFlightsPerPage;
    std::vector<std::string> pages;
    for (std::size_t page = 0; page < pageCount; ++page) {
        std::string text = " " + travel_date::dayMonthYear(date) + "(" +
                           travel_date::weekday(date) + ") " + origin + "/" + destination +
                           "  PAGE " + std::to_string(page + 1) + "/" + std::to_string(pageCount) +
                           "\r\n";
        for (std::size_t i = page * kFlightsPerPage;
             i < lines.size() && i < (page + 1) * kFlightsPerPage; ++i)
            text += lines[i] + "\r\n";
        // Only the last page carries the end mark and the link; the others tell the user how to go
        // on.
        if (page + 1 < pageCount)
            text += "PN FOR MORE\r\n";
        else
            text += "** END OF DISPLAY **  [timetable](https://timetable.sablo.example/" + pair +
                    ")\r\n";
        pages.push_back(std::move(text));
    }
    return pages;
}

// The date appears only in the heading. Fares are seeded by the route alone, so they are the same
// on every day.
std::string fareQuote(const std::string& origin, const std::string& destination,
                      travel_date::Date date) {
    struct FareClass {
        char cls;
        double factor;
    };
    // Factors are relative to the full economy fare, class Y.
    static constexpr std::array<FareClass, 10> kFares = {{{'F', 3.0},
                                                          {'J', 2.2},
                                                          {'Y', 1.0},
                                                          {'B', 0.9},
                                                          {'M', 0.8},
                                                          {'H', 0.7},
                                                          {'K', 0.6},
                                                          {'L', 0.5},
                                                          {'Q', 0.4},
                                                          {'V', 0.3}}};
    const std::string pair = origin + destination;
    // The prefix keeps this sequence apart from the one that availabilityPages starts from the
    // bare pair.
    SplitMix random(stableHash("fare|" + pair));
    // From 800 to 2500 in steps of 100.
    const unsigned economy = 800 + 100 * random.below(18);
    const char* carrier = kCarriers[random.below(kCarriers.size())];

    std::string text =
        "QTE  " + origin + "/" + destination + "  " + travel_date::dayMonthYear(date) + "  CNY\n";
    text += " NO CXR CLS FARE BASIS       OW         RT\n";
    unsigned number = 1;
    for (const FareClass& fare : kFares) {
        // Rounds to the nearest 10. For 1300 and 0.7 the quotient is about 91; adding 0.5 before
        // the cast keeps a result just below 91 from being cut to 90, so the fare is 910.
        const unsigned oneWay = static_cast<unsigned>(economy * fare.factor / 10.0 + 0.5) * 10;
        char line[96];
        // Discount fare bases carry their share of the full fare: "M80" is 80 %.
        const std::string basis =
            std::string(1, fare.cls) +
            (fare.factor < 1.0 ? std::to_string(static_cast<int>(fare.factor * 100 + 0.5)) : "");
        // The round trip is exactly twice the rounded one-way fare. A row takes 52 characters, so
        // it fits the buffer.
        std::snprintf(line, sizeof line, " %02u %s  %c   %-15s %8u.00 %8u.00\n", number++, carrier,
                      fare.cls, basis.c_str(), oneWay, oneWay * 2);
        text += line;
    }
    text += "注: 以上运价仅供参考，以出票时为准。\n";
    text += "RULES https://fares.sablo.example/rules/" + pair + "\n";
    return text;
}

} // namespace flight_data
