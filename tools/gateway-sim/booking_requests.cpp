/*
 * Turns a typed Chinese request into one host entry with an explanation, by keywords and patterns.
 * The rules are tried in a fixed order, and each gives nullopt when the message does not fit,
 * which lets the next one try; the first that fits decides the reply. Nothing is sent from here:
 * the entry is only returned, whether or not the host is connected. A separate part finds the last
 * remark on a screen and tells whether a message asks about remarks.
 */
#include "booking_requests.h"

#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace booking_requests {

namespace {

using Json = nlohmann::ordered_json;

// Numbers as people type them: digits, or Chinese numerals up to 99.
constexpr const char* kNumber = R"((\d{1,2}|(?:一|二|两|三|四|五|六|七|八|九|十){1,3}))";

// The cast matters because toupper is undefined for negative values, which the bytes of Chinese
// text are where char is signed.
std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool contains(const std::string& text, const char* needle) {
    return text.find(needle) != std::string::npos;
}

// Compares the three bytes at `at` with each numeral. The spoken form 两 also means two and is
// tested apart from the table; -1 means no digit, which includes 十.
int chineseDigit(const std::string& text, std::size_t at) {
    static const char* const kDigits[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (text.compare(at, 3, "两") == 0)
        return 2;
    for (int i = 0; i < 9; ++i) {
        if (text.compare(at, 3, kDigits[i]) == 0)
            return i + 1;
    }
    return -1;
}

// "3", "三", "十二", "二十": 0 when it is not a number.
int numberOf(const std::string& text) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        return std::stoi(text);
    // Each Chinese numeral is three bytes of UTF-8.
    int value = 0;
    // Holds a digit until it is known whether 十 follows. For 二十三 the 2 becomes 20 and the 3 is
    // added at the end; for 十二 no digit is waiting, so 十 counts as 10 and the result is 12.
    int digit = 0;
    for (std::size_t at = 0; at + 3 <= text.size(); at += 3) {
        if (text.compare(at, 3, "十") == 0) {
            value += (digit == 0 ? 1 : digit) * 10;
            digit = 0;
        } else if (const int d = chineseDigit(text, at); d > 0) {
            digit = d;
        } else {
            return 0;
        }
    }
    return value + digit;
}

// Being offline only adds a sentence to the explanation; the entry itself is the same, so it can
// be run once connected.
Json commands(std::string explanation, const std::string& command, bool connected) {
    if (!connected)
        explanation += "。当前未连接主机，请先连接后再执行";
    return {{"type", "commands"}, {"explanation", explanation}, {"commands", {command}}};
}

std::optional<Json> sell(const std::string& message, bool connected) {
    // Patterns see UTF-8 bytes, so the Chinese choices here are alternatives in a group; in square
    // brackets one character would count as three separate bytes.
    static const std::regex line(std::string("第\\s*") + kNumber + "\\s*(?:个|行)?\\s*航班");
    static const std::regex cls(R"(([A-Za-z])\s*舱)");
    static const std::regex seats(kNumber + std::string("\\s*(?:个人|人|位|张|名|个座位)"));
    std::smatch lineMatch;
    std::smatch clsMatch;
    if (!contains(message, "订") || !std::regex_search(message, lineMatch, line) ||
        !std::regex_search(message, clsMatch, cls))
        return std::nullopt;
    const int number = numberOf(lineMatch[1]);
    std::smatch seatsMatch;
    // The seats are named after the flight; "第1个航班" itself is no head count.
    const std::string after = lineMatch.suffix();
    // For "订第1个航班的Y舱，2个人" the text left to search is "的Y舱，2个人", which gives 2 and the entry SD1Y2.
    // With no head count one seat is sold. The text is kept in a named string because the match
    // points into it.
    const int count = std::regex_search(after, seatsMatch, seats) ? numberOf(seatsMatch[1]) : 1;
    // Ten or more seats refuse the rule instead of being cut to nine, so no entry with a different
    // count is offered.
    if (number <= 0 || count <= 0 || count > 9)
        return std::nullopt;
    const std::string code = upper(clsMatch[1]);
    const bool waitlist = contains(message, "候补");
    const std::string command =
        "SD" + std::to_string(number) + code + std::to_string(count) + (waitlist ? "/LL" : "");
    return commands("订第 " + std::to_string(number) + " 个航班的 " + code + " 舱，" +
                        std::to_string(count) + " 个座位" + (waitlist ? "（候补）" : ""),
                    command, connected);
}

std::optional<Json> cancel(const std::string& message, bool connected) {
    static const std::regex item(std::string("第\\s*") + kNumber + "\\s*(?:项|条|个元素)");
    if (!contains(message, "取消") && !contains(message, "删除"))
        return std::nullopt;
    std::string numbers; // "3/5" for the entry, "3、5" for people
    std::string spoken;
    // Collects every numbered item in the order spoken: "取消第3项和第5项" gives XE 3/5.
    for (auto it = std::sregex_iterator(message.begin(), message.end(), item);
         it != std::sregex_iterator(); ++it) {
        const int number = numberOf((*it)[1]);
        // One zero drops the whole request, not just that item.
        if (number <= 0)
            return std::nullopt;
        numbers += (numbers.empty() ? "" : "/") + std::to_string(number);
        spoken += (spoken.empty() ? "" : "、") + std::to_string(number);
    }
    if (numbers.empty())
        return std::nullopt;
    return commands("取消第 " + spoken + " 项", "XE " + numbers, connected);
}

std::optional<Json> retrieve(const std::string& message, bool connected) {
    // The code must be exactly six letters or digits with something else, or the text's edge, on
    // both sides, so part of a longer word is not taken for a locator.
    static const std::regex locator(R"((?:^|[^A-Za-z0-9])([A-Za-z0-9]{6})(?:[^A-Za-z0-9]|$))");
    if (!contains(message, "提取") && !contains(message, "调出") && !contains(message, "调取"))
        return std::nullopt;
    std::smatch match;
    if (!std::regex_search(message, match, locator))
        return std::nullopt;
    const std::string code = upper(match[1]);
    return commands("提取记录 " + code, "RT " + code, connected);
}

std::optional<Json> run(const std::string& message, bool connected) {
    // "执行 XEPNR": the entry in Latin letters right after the word.
    static const std::regex entry(R"(执行\s*[:：]?\s*([A-Za-z@\\][A-Za-z0-9 /:.\-@\\]*))");
    std::smatch match;
    if (!std::regex_search(message, match, entry))
        return std::nullopt;
    std::string command = upper(match[1]);
    // The pattern lets spaces into the entry, so trailing ones are trimmed. It starts with a
    // character that is not a space, so something is always left.
    command.erase(command.find_last_not_of(' ') + 1);
    return commands("执行 " + command, command, connected);
}

} // namespace

std::optional<nlohmann::ordered_json> reply(const std::string& message, bool connected) {
    // A literal entry goes first, so other keywords in the same message cannot change it.
    if (auto literal = run(message, connected))
        return literal;
    if (auto sold = sell(message, connected))
        return sold;
    if (auto cancelled = cancel(message, connected))
        return cancelled;
    if (auto retrieved = retrieve(message, connected))
        return retrieved;
    // Tried last, so a message that also fits an earlier rule gets only that rule's entry:
    // "取消第3项，封口" gives XE 3 without the end.
    if (contains(message, "封口"))
        return commands("封口：结束并保存记录", "@", connected);
    return std::nullopt;
}

std::optional<Remark> lastRemark(const std::string& screen) {
    // Read by hand, not by regex: a screen line may be megabytes long.
    std::optional<Remark> last;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        std::size_t at = line.find_first_not_of(' ');
        const std::size_t digits =
            at == std::string::npos ? at : line.find_first_not_of("0123456789", at);
        // Accepts one or two digits followed directly by ".RMK ". A blank line leaves both
        // positions at npos and is skipped by the first test, before any arithmetic on them.
        if (digits == std::string::npos || digits == at || digits - at > 2 ||
            line.compare(digits, 5, ".RMK ") != 0)
            continue;
        std::string text = line.substr(digits + 5);
        // Lines are split at LF, so the CR is still on the end here. If nothing but spaces is
        // left, npos + 1 wraps to 0 and the whole text is erased.
        text.erase(text.find_last_not_of(" \r") + 1);
        // An empty remark does not replace an earlier one. From " 7.RMK CALL" the result is number
        // "7" and text "CALL".
        if (!text.empty())
            last = Remark{line.substr(at, digits - at), text};
    }
    return last;
}

// The Latin words match in either case because they are sought in an upper-case copy.
bool readsRemark(const std::string& message) {
    return contains(message, "备注") || contains(upper(message), "RMK") ||
           contains(upper(message), "REMARK");
}

} // namespace booking_requests
