#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The airports the simulator knows, with the names people type for them.
struct City {
    std::string code;
    std::string english;
    std::vector<std::string> chineseNames; // the first is the one to show
};

// A place named in free text: which airport, and where the name stood (bytes).
struct CityMention {
    std::string code;
    std::size_t position = 0;
};

const std::vector<City>& knownCities();
const City* findCity(std::string_view code);

// Every airport named in `text` (Chinese names, English names, upper-case codes),
// in the order they appear; a name inside a longer one counts once.
std::vector<CityMention> findCityMentions(std::string_view text);
