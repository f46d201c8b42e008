/*
 * Invents flight schedules, seat counts and fares that come out the same on every run. Each draw
 * starts from a hash of the route, with the date added for schedules, so nothing has to be stored
 * and a repeated request shows the same flights. Flights are drawn first as data and then laid out
 * in pages; fares come from one economy price per route, scaled by a class table. Draws share one
 * generator per schedule, so adding, removing or reordering one changes what follows it.
 */
#include "flight_data.h"

#include <array>
#include <cstdio>

namespace flight_data {

namespace {

constexpr std::array<const char*, 12> kCarriers = {"CA", "MU", "CZ", "HU", "FM", "3U",
                                                   "ZH", "MF", "HO", "9C", "KN", "SC"};
// Draws pick by position and table size, so adding or reordering entries here or in the tables
// beside it changes existing displays.
constexpr std::array<const char*, 8> kEquipment = {"320", "321", "333", "738",
                                                   "789", "77W", "32N", "359"};
constexpr std::array<char, 6> kMeals = {'S', 'L', 'D', 'B', 'M', 'G'};
// Full-service cabins: three cabins and their booking classes, about 70 columns of codes.
constexpr const char* kFullClasses = "FAJCDZRGEYBMHKLQSVTXNU";
constexpr const char* kShortClasses = "YBMHKLQ";

// The flight that always refuses: line 2 of every PEK-CTU display.
constexpr const char* kRefusingPair = "PEKCTU";
constexpr unsigned kRefusingLine = 2;
constexpr const char* kRefusingCarrier = "ZH";
// Ordinary flights are drawn from 1000 to 9998, so this number cannot turn up by chance.
constexpr unsigned kRefusingNumber = 9999;

struct FareClass {
    char cls;
    double factor;
};
// The order is also the row order of a fare quote, and the fallback in tableClass counts on Y
// being third.
constexpr std::array<FareClass, 10> kFares = {{{'F', 3.0},
                                               {'J', 2.2},
                                               {'Y', 1.0},
                                               {'B', 0.9},
                                               {'M', 0.8},
                                               {'H', 0.7},
                                               {'K', 0.6},
                                               {'L', 0.5},
                                               {'Q', 0.4},
                                               {'V', 0.3}}};

// Small generator with a fixed algorithm, so the text does not change with the
// standard library's distributions.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1; the bound must not be zero. Each call moves the state on by one step,
    // whatever the bound.
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }

private:
    std::uint64_t m_state;
};

// Part of the seeds, so its form is fixed: the fifth of March 2025 is "2025-3-5" without padding,
// and padding it would give every date a different schedule.
std::string dateKey(travel_date::Date date) {
    return std::to_string(static_cast<int>(date.year())) + "-" +
           std::to_string(static_cast<unsigned>(date.month())) + "-" +
           std::to_string(static_cast<unsigned>(date.day()));
}

// "A" (ten or more) needs a count of its own; it is drawn apart from the schedule's
// generator so the displays keep their text.
int manySeats(const std::string& pair, travel_date::Date date, unsigned line, char cls) {
    // The key names pair, date, line and class, so the same cabin gets the same count each time.
    // The remainder adds 0 to 20 to the threshold.
    const std::string key = pair + "|" + dateKey(date) + "|" + std::to_string(line) + cls;
    return kManySeats + static_cast<int>(stableHash(key) % 21);
}

int drawSeats(SplitMix& random, const std::string& pair, travel_date::Date date, unsigned line,
              char cls) {
    // Of twenty outcomes, 0 to 3 mean sold out, 4 to 10 mean plenty and 11 to 19 mean a count from
    // 1 to 9. Only the last case takes a second draw.
    const unsigned roll = random.below(20);
    if (roll < 4)
        return 0;
    if (roll < 11)
        return manySeats(pair, date, line, cls);
    return static_cast<int>(1 + random.below(9));
}

char seatCode(int seats) {
    if (seats <= 0)
        return '0';
    // Below the threshold the count is shown as its own digit; from there on the display shows
    // only A, while the flight keeps the real number.
    return seats >= kManySeats ? 'A' : static_cast<char>('0' + seats);
}

Flight drawFlight(SplitMix& random, unsigned index, const std::string& origin,
                  const std::string& destination, travel_date::Date date, unsigned departure,
                  unsigned blockMinutes) {
    const std::string pair = origin + destination;
    Flight flight;
    flight.origin = origin;
    flight.destination = destination;
    flight.date = date;
    flight.departure = departure;
    // The third flight of every page is a mainline one, so each page has at least one
    // line wider than the terminal.
    const bool flagship = index % kFlightsPerPage == 3;
    // The test for a flagship comes first and skips the draw, so such a flight uses fewer steps of
    // the generator. Otherwise one flight in four is shared.
    flight.shared = !flagship && random.below(4) == 0;
    // A shared flight never gets the full set of classes; of the remaining ordinary ones, two in
    // three do.
    const bool fullService = flagship || (!flight.shared && random.below(3) != 0);
    flight.carrier = kCarriers[random.below(kCarriers.size())];
    // The range is 1000 to 9998.
    flight.number = 1000 + random.below(8999);
    flight.arrival = departure + blockMinutes + random.below(16);
    flight.equipment = kEquipment[random.below(kEquipment.size())];
    flight.meal = kMeals[random.below(kMeals.size())];
    flight.directSell = random.below(4) != 0;
    for (const char* cls = fullService ? kFullClasses : kShortClasses; *cls; ++cls)
        flight.classes.push_back({*cls, drawSeats(random, pair, date, index, *cls)});
    // Replaces the values after all draws are done, so the later flights of the day are the same
    // as they would be without it. The classes and seats drawn above stay, so the line can still
    // show seats.
    if (pair == kRefusingPair && index == kRefusingLine) {
        flight.carrier = kRefusingCarrier;
        flight.number = kRefusingNumber;
        flight.shared = false;
        flight.directSell = false;
        flight.refusesSales = true;
    }
    return flight;
}

std::string flightLine(const Flight& flight, unsigned index) {
    // Arrival runs past 1440 minutes for the next day. The blank alternative is two spaces wide,
    // so the columns after it keep their place.
    const bool nextDay = flight.arrival >= 24 * 60;
    char head[64];
    std::snprintf(head, sizeof head, "%2u%c %c%s%-5u %s%s %s %s%s %s 0 %c  E ", index,
                  index == 1 ? '-' : ' ', flight.shared ? '*' : ' ', flight.carrier.c_str(),
                  flight.number, flight.origin.c_str(), flight.destination.c_str(),
                  clock(flight.departure).c_str(), clock(flight.arrival).c_str(),
                  nextDay ? "+1" : "  ", flight.equipment.c_str(), flight.meal);
    // From here the line grows as a string, because the class list is too long for the fixed
    // buffer: 22 classes at three characters each add 66.
    std::string line = head;
    line += flight.directSell ? "DS#" : "DS!";
    for (const SeatClass& cls : flight.classes) {
        line += ' ';
        line += cls.code;
        line += seatCode(cls.seats);
    }
    return line;
}

const FareClass& tableClass(char cls) {
    // Classes without a fare of their own borrow a row: A is priced as F, Z as J, E as Y and T as
    // V. Letters that have a row keep their own.
    char row = cls;
    switch (cls) {
    case 'A':
        row = 'F';
        break;
    case 'C':
    case 'D':
    case 'Z':
    case 'R':
        row = 'J';
        break;
    case 'G':
    case 'E':
        row = 'Y';
        break;
    case 'S':
    case 'T':
    case 'X':
    case 'N':
    case 'U':
        row = 'V';
        break;
    default:
        break;
    }
    for (const FareClass& fare : kFares) {
        if (fare.cls == row)
            return fare;
    }
    // Reached by a letter that is neither mapped nor in the table, such as W, so each class gets a
    // price.
    return kFares[2]; // Y
}

unsigned economyFare(const std::string& pair, const char** carrier) {
    // The prefix keeps this seed apart from the route's block time, which hashes the bare pair. No
    // date goes in, so a route costs the same every day, but each direction has its own fare.
    SplitMix random(stableHash("fare|" + pair));
    // Gives 800 to 2500 in steps of 100.
    const unsigned economy = 800 + 100 * random.below(18);
    *carrier = kCarriers[random.below(kCarriers.size())];
    return economy;
}

unsigned oneWay(unsigned economy, const FareClass& fare) {
    // Rounds to the nearest ten: 1300 at 0.7 gives 91 tens, or 910. The added half also protects
    // products that floating point leaves just under a whole ten, which the cast would otherwise
    // cut down.
    return static_cast<unsigned>(economy * fare.factor / 10.0 + 0.5) * 10;
}

// Discount fare bases carry their share of the full fare: "M80" is 80 %.
std::string fareBasis(const FareClass& fare) {
    // Full fare and dearer classes carry the letter alone. The half stops a factor such as 0.7
    // from losing one per cent if its product falls just short.
    return std::string(1, fare.cls) +
           (fare.factor < 1.0 ? std::to_string(static_cast<int>(fare.factor * 100 + 0.5)) : "");
}

} // namespace

// An empty result means the flight does not offer the class, while 0 means it does but is sold
// out.
std::optional<int> Flight::seats(char cls) const {
    for (const SeatClass& seatClass : classes) {
        if (seatClass.code == cls)
            return seatClass.seats;
    }
    return std::nullopt;
}

std::string clock(unsigned minutes) {
    char buffer[8];
    // Hours wrap at 24, so 1500 minutes reads 0100; whoever prints the time has to mark the next
    // day.
    std::snprintf(buffer, sizeof buffer, "%02u%02u", (minutes / 60) % 24, minutes % 60);
    return buffer;
}

// Seeds depend on this value, so it must be the same with every standard library, which std::hash
// does not promise. Reading bytes as unsigned keeps it equal whether char is signed or not.
std::uint64_t stableHash(const std::string& text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

std::vector<Flight> availabilityFlights(const std::string& origin, const std::string& destination,
                                        travel_date::Date date) {
    const std::string pair = origin + destination;
    // The block time belongs to the route, the rest of the schedule to the day.
    SplitMix routeRandom(stableHash(pair));
    // Gives 65 to 224 minutes. A separate generator keeps this draw out of the day's sequence.
    const unsigned blockMinutes = 65 + routeRandom.below(160);
    SplitMix random(stableHash(pair + "|" + dateKey(date)));
    // Gives 7 to 12 flights.
    const unsigned count = 7 + random.below(6);

    std::vector<Flight> flights;
    // The first flight leaves between 06:30 and 07:09.
    unsigned departure = 6 * 60 + 30 + random.below(40);
    // Counts from one because the index is the line number on the display, and the flagship and
    // refusing-line tests depend on it.
    for (unsigned i = 1; i <= count; ++i) {
        flights.push_back(
            drawFlight(random, i, origin, destination, date, departure, blockMinutes));
        // The gap is 35 to 124 minutes and never zero, so flights come out in order of departure.
        departure += 35 + random.below(90);
    }
    return flights;
}

std::vector<std::string> availabilityPages(const std::vector<Flight>& flights,
                                           const std::string& origin,
                                           const std::string& destination, travel_date::Date date) {
    const std::string pair = origin + destination;
    // Rounds up so a partly filled last page is counted. An empty flight list gives no pages at
    // all, not one blank page.
    const std::size_t pageCount = (flights.size() + kFlightsPerPage - 1) / kFlightsPerPage;
    std::vector<std::string> pages;
    for (std::size_t page = 0; page < pageCount; ++page) {
        std::string text = " " + travel_date::dayMonthYear(date) + "(" +
                           travel_date::weekday(date) + ") " + origin + "/" + destination +
                           "  PAGE " + std::to_string(page + 1) + "/" + std::to_string(pageCount) +
                           "\r\n";
        // Numbering runs on across pages, so the number shown minus one is the flight's index in
        // the list.
        for (std::size_t i = page * kFlightsPerPage;
             i < flights.size() && i < (page + 1) * kFlightsPerPage; ++i)
            text += flightLine(flights[i], static_cast<unsigned>(i + 1)) + "\r\n";
        if (page + 1 < pageCount)
            text += "PN FOR MORE\r\n";
        else
            text += "** END OF DISPLAY **  [timetable](https://timetable.sablo.example/" + pair +
                    ")\r\n";
        pages.push_back(std::move(text));
    }
    return pages;
}

std::string fareQuote(const std::string& origin, const std::string& destination,
                      travel_date::Date date) {
    const std::string pair = origin + destination;
    const char* carrier = nullptr;
    // The date appears in the heading only; the prices below are the same for any day.
    const unsigned economy = economyFare(pair, &carrier);

    std::string text =
        "QTE  " + origin + "/" + destination + "  " + travel_date::dayMonthYear(date) + "  CNY\n";
    text += " NO CXR CLS FARE BASIS       OW         RT\n";
    unsigned number = 1;
    // One row for each class in the table, with the return fare simply twice the one-way fare. For
    // an economy fare of 1000, F shows 3000 and 6000.
    for (const FareClass& fare : kFares) {
        const unsigned amount = oneWay(economy, fare);
        char line[96];
        std::snprintf(line, sizeof line, " %02u %s  %c   %-15s %8u.00 %8u.00\n", number++, carrier,
                      fare.cls, fareBasis(fare).c_str(), amount, amount * 2);
        text += line;
    }
    text += "注: 以上运价仅供参考，以出票时为准。\n";
    text += "RULES https://fares.sablo.example/rules/" + pair + "\n";
    return text;
}

Fare fareFor(const std::string& origin, const std::string& destination, char cls) {
    const char* carrier = nullptr;
    // The same economy fare as in a quote, so pricing a record agrees with the quote for that
    // route. The carrier is not used, but the call needs somewhere to put it.
    const unsigned economy = economyFare(origin + destination, &carrier);
    const FareClass& fare = tableClass(cls);
    // The basis comes from the row used, not from the class booked: class T on an economy fare of
    // 1000 gives V30 and 300.
    return {fareBasis(fare), oneWay(economy, fare)};
}

} // namespace flight_data
