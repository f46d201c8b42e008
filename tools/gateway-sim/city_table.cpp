/*
 * Holds the airport table and finds airports in free text. findCityMentions gathers every hit of
 * every name as a Hit, sorts the hits by position and drops those that overlap an accepted one.
 * Positions are byte offsets into the caller's text, so callers can look at what stands before a
 * name.
 */
#include "city_table.h"

#include <algorithm>
#include <cctype>

namespace {

struct Hit {
    std::size_t start;
    std::size_t length;
    std::string code;
};

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool isAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An ASCII name only counts as a whole word, so "SHA" inside "SHANGHAI" or
// "can" inside "cancel" is not an airport.
bool wholeWordAt(std::string_view text, std::size_t start, std::size_t length) {
    // Only ASCII letters join a word; digits, spaces and the bytes of Chinese characters end it.
    // "去PEK" therefore names an airport, while the run "PEKSHA" names none.
    const bool leftOk = start == 0 || !isAsciiAlpha(text[start - 1]);
    const bool rightOk = start + length >= text.size() || !isAsciiAlpha(text[start + length]);
    return leftOk && rightOk;
}

void collect(std::string_view haystack, std::string_view needle, const std::string& code,
             bool wordOnly, std::vector<Hit>& hits) {
    if (needle.empty())
        return;
    for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + 1)) {
        if (!wordOnly || wholeWordAt(haystack, at, needle.size()))
            hits.push_back({at, needle.size(), code});
    }
}

} // namespace

const std::vector<City>& knownCities() {
    // Built once and never changed, so the pointers findCity hands out stay valid while the
    // program runs.
    static const std::vector<City> cities = {
        {"PEK", "BEIJING", {"北京", "北京首都", "首都机场"}},
        {"PKX", "DAXING", {"北京大兴", "大兴"}},
        {"SHA", "SHANGHAI", {"上海", "上海虹桥", "虹桥"}},
        {"PVG", "PUDONG", {"上海浦东", "浦东"}},
        {"CAN", "GUANGZHOU", {"广州"}},
        {"SZX", "SHENZHEN", {"深圳"}},
        {"CTU", "CHENGDU", {"成都"}},
        {"HGH", "HANGZHOU", {"杭州"}},
        {"XIY", "XIAN", {"西安"}},
        {"CKG", "CHONGQING", {"重庆"}},
        {"KMG", "KUNMING", {"昆明"}},
        {"XMN", "XIAMEN", {"厦门"}},
        {"NKG", "NANJING", {"南京"}},
        {"WUH", "WUHAN", {"武汉"}},
        {"HKG", "HONG KONG", {"香港"}},
        {"TAO", "QINGDAO", {"青岛"}},
        {"HRB", "HARBIN", {"哈尔滨"}},
        {"SYX", "SANYA", {"三亚"}},
        {"NRT", "TOKYO", {"东京"}},
        {"ICN", "SEOUL", {"首尔"}},
        {"SIN", "SINGAPORE", {"新加坡"}},
    };
    return cities;
}

// Accepts a code in any case and returns null for an unknown one.
const City* findCity(std::string_view code) {
    const std::string wanted = upper(code);
    for (const City& city : knownCities()) {
        if (city.code == wanted)
            return &city;
    }
    return nullptr;
}

std::vector<CityMention> findCityMentions(std::string_view text) {
    // Upper-casing works byte by byte and keeps the length, so a position found here is also right
    // in text.
    const std::string upperText = upper(text);
    std::vector<Hit> hits;
    for (const City& city : knownCities()) {
        for (const std::string& name : city.chineseNames)
            collect(text, name, city.code, false, hits);
        collect(upperText, city.english, city.code, true, hits);
        // Codes only in capitals: "can" or "sin" in a sentence are words, not airports.
        collect(text, city.code, city.code, true, hits);
    }
    // At equal starts the longer name must come first. "北京大兴" gives hits at 0 with 6 and 12 bytes
    // and at 6 with 6 bytes; the 12-byte one is accepted for PKX and covers the other two.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    std::vector<CityMention> mentions;
    std::size_t coveredUntil = 0;
    for (const Hit& hit : hits) {
        if (hit.start < coveredUntil)
            continue;
        coveredUntil = hit.start + hit.length;
        mentions.push_back({hit.code, hit.start});
    }
    return mentions;
}
