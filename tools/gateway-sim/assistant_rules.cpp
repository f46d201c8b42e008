/*
 * Answers a chat request about the booking terminal by matching keywords and patterns, and returns
 * JSON holding host commands, a question or an explanation. reply() checks the shape of the
 * request and passes the text to answer(), which tries its rules in a fixed order: remarks, term
 * explanations, paging and work area, booking requests, then flight searches. A flight search
 * collects origin, destination and date in a Trip, first from earlier turns still on the screen
 * and then from the new message; tripReply() turns it into an AV command or asks for the gaps.
 * Between calls only the business date is kept.
 */
#include "assistant_rules.h"

#include "booking_requests.h"
#include "city_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// findTerm() compares word with the upper-cased message, so entries must be written in capitals.
// meaning is sent whole as the text of the reply.
struct Term {
    const char* word;
    const char* meaning;
};

// Longer words first, so "DS#" is found before anything shorter inside it.
constexpr std::array<Term, 31> kTerms = {{
    {"DS#", "DS# 表示该航班可直接销售：座位状态来自航空公司的实时数据，可直接订座。"},
    {"DS!", "DS! 表示该航班的座位状态可能不是最新的，订座后需等待航空公司确认。"},
    {"XEPNR", "XEPNR 取消已封口的整个记录，记录中的座位退回航班。"},
    {"TKTL", "TKTL 输入出票时限，例如 TKTL/1200/18DEC/PEK001（时间/日期/部门）。"},
    {"QTE", "QTE 显示运价表，例如 QTE PEKSHA；不带城市对时使用最近一次 AV 的城市对。"},
    {"SSR", "SSR FOID 输入旅客证件，例如 SSR FOID CA HK1 NI110101199001011234/P1。"},
    {"RMK", "RMK 输入备注，例如 RMK 旅客要求靠窗。"},
    {"PAT", "PAT:A 按运价表为当前记录计价，并加入 FC/FN 项。"},
    {"AV", "AV 查询航班座位可利用情况，例如 AV PEKSHA/12DEC（城市对和日期）。"},
    {"SD", "SD 从最近一次 AV 显示中订座，例如 SD1Y2：第 1 行航班、Y 舱、2 个座位；"
           "加 /LL 表示座位不足时候补。"},
    {"NM", "NM 输入旅客姓名，例如 NM1ZHANG/SAN 1LI/SI；儿童在姓名后加 CHD。"},
    {"CT", "CT 输入联系方式，例如 CT 13800000000。"},
    {"RT", "RT 提取记录，例如 RT ABC234；单独输入 RT 重新显示当前记录。"},
    {"QT", "QT 显示各队列的记录数，例如队列 1（出票时限将到）和队列 8（航空公司变更）。"},
    {"QS", "QS 开始处理一个队列并显示其第一个记录，例如 QS 1。"},
    {"QN", "QN 处理完当前记录（移出队列）并显示下一个。"},
    {"QD", "QD 退出队列，当前记录留在队列中。"},
    {"DA", "DA 显示当前会话的工作区和最近一次的显示。"},
    {"PN", "PN 显示多页输出的下一页。"},
    {"PB", "PB 显示多页输出的上一页。"},
    {"MD", "MD 向下翻页，与 PN 相同。"},
    {"IG", "IG（或 I）放弃当前记录尚未封口的修改，并清空工作区。"},
    {"XE", "XE 取消指定序号的项目，例如 XE 2 或 XE 3/5。"},
    {"CP", "CP 只清空本地屏幕，不发送到主机。"},
    {"HK", "HK 表示座位已确认。"},
    {"DK", "DK 表示已订座、记录尚未封口；封口后变为 HK。"},
    {"HL", "HL 表示候补：舱位没有足够座位时用 /LL 订入。"},
    {"UC", "UC 表示航空公司无法提供座位。"},
    {"HX", "HX 表示航空公司已取消该航段。"},
    {"TK", "TK 表示航空公司变更航班后确认的新航段。"},
    {"RR", "RR 表示座位已再确认。"},
}};

// Serves terms that are not in kTerms, which findTerm() yields only for class codes: Y9 is class Y
// with 9 seats to sell, YA the same class with 10 or more.
const char* const kClassCodeMeaning =
    "舱位代码由两个字符组成：第一个字母是舱位，第二个字符是可售座位数，1-9 为座位数，"
    "A 表示 10 个以上，0 表示没有座位。";

// Requests are read only this far: a request is a sentence, and the standard regex
// engine recurses per character, so an unbounded text could exhaust the stack.
constexpr std::size_t kReadLimit = 2000;

// Cuts at a character boundary, so the result can be slightly shorter than kReadLimit. If a
// three-byte character starts at byte 1999, byte 2000 is a continuation byte, the loop steps back
// to 1999, and the result is 1999 bytes long without that character.
std::string clip(const std::string& text) {
    if (text.size() <= kReadLimit)
        return text;
    std::size_t end = kReadLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // not inside a UTF-8 sequence
    return text.substr(0, end);
}

// A plain byte search. It is case-sensitive, which is why callers list both "explain" and
// "Explain".
bool contains(const std::string& text, const char* needle) {
    return text.find(needle) != std::string::npos;
}

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](const char* needle) { return contains(text, needle); });
}

// Changes ASCII letters only in the default C locale; the bytes of Chinese characters pass
// through, so the result can still be compared with Chinese text.
std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// rfind() with position 0 can match only at the start, so a long line is not searched to its end.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The ASCII word at `at` of `length` bytes is not part of a longer ASCII word.
bool isWordAt(const std::string& text, std::size_t at, std::size_t length) {
    // The cast is needed because isalnum() is undefined for negative values, which bytes of
    // Chinese text have where char is signed. In the C locale those bytes are not word characters,
    // so "AV是什么" still contains the word AV.
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    return (at == 0 || !wordChar(text[at - 1])) &&
           (at + length >= text.size() || !wordChar(text[at + length]));
}

// Table order decides, not the position in the message: "RT 和 AV" yields AV, which stands earlier
// in kTerms. An occurrence inside a longer word is passed over and the search goes on one byte
// later.
std::optional<std::string> findTerm(const std::string& message) {
    const std::string text = upper(message);
    for (const Term& term : kTerms) {
        const std::string word = term.word;
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1)) {
            // "DS#" ends in a symbol, so only its left side needs a boundary.
            if (isWordAt(text, at,
                         word.back() == '#' || word.back() == '!' ? word.size() - 1 : word.size()))
                return std::string(term.word);
        }
    }
    // Tried after the table, and on the message as typed, so "Y9" is a class code but "y9" is not.
    // "SD1Y2" yields nothing at all: SD is followed by a digit, and no word boundary falls inside
    // the entry.
    static const std::regex classCode(R"(\b[A-Z][0-9A]\b)");
    std::smatch match;
    if (std::regex_search(message, match, classCode))
        return match.str();
    return std::nullopt;
}

std::string meaningOf(const std::string& term) {
    for (const Term& known : kTerms) {
        if (term == known.word)
            return known.meaning;
    }
    return term + "：" + kClassCodeMeaning;
}

// The city named right after "到", "去", "飞", "至" or "to" is where the trip ends.
bool namesDestination(const std::string& text, std::size_t position) {
    // Only the text directly before the city counts: "到上海" names a destination, "到了上海" does not.
    // Upper-casing lets "to" and "To" match as well.
    const std::string before = upper(text.substr(0, position));
    auto endsWith = [&](const std::string& suffix) {
        return before.size() >= suffix.size() &&
               before.compare(before.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith("到") || endsWith("去") || endsWith("飞") || endsWith("至") ||
           endsWith("飞往") || endsWith("TO ") || endsWith("TO");
}

// Falls back to the bare code when the city is not in the table or has no Chinese name there.
std::string cityLabel(const std::string& code) {
    const City* city = findCity(code);
    if (city && !city->chineseNames.empty())
        return city->chineseNames.front() + "(" + code + ")";
    return code;
}

// The returned reference points into object and is valid only as long as that JSON lives, so
// reply() copies what it keeps. where is a path prefix for the error text: "llm." with key "model"
// gives "llm.model must be a string".
const std::string& requireString(const nlohmann::json& object, const char* key,
                                 const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw ChatRequestError(where + key + " must be a string");
    return it->get_ref<const std::string&>();
}

} // namespace

// Words such as "明天" and dates without a year are resolved against this date, not against the
// system clock.
AssistantRules::AssistantRules(travel_date::Date businessDate) : m_today(businessDate) {}

nlohmann::ordered_json AssistantRules::reply(const nlohmann::json& request) const {
    if (!request.is_object())
        throw ChatRequestError("request body must be a JSON object");
    const std::string message = clip(requireString(request, "message", ""));
    const std::string sessionId = requireString(request, "session_id", "");
    const auto llm = request.find("llm");
    if (llm == request.end() || !llm->is_object())
        throw ChatRequestError("llm must be an object");
    // These settings must be present as strings, but their values are not used for the answer.
    for (const char* key : {"base_url", "api_key", "model"})
        requireString(*llm, key, "llm.");
    // The screen is optional and is not clipped here, since cutting its end would lose the newest
    // turns. earlierQuestionTurns() and remarkReply() clip the single request or remark they take
    // from it.
    std::string screen;
    if (const auto output = request.find("orvex_output"); output != request.end()) {
        if (!output->is_string())
            throw ChatRequestError("orvex_output must be a string");
        screen = output->get<std::string>();
    }
    return answer(message, screen, sessionId != "no-session", true);
}

nlohmann::ordered_json AssistantRules::answer(const std::string& message, const std::string& screen,
                                              bool connected, bool followRemarks) const {
    const std::optional<std::string> term = findTerm(message);
    // "是什么" alone also ends questions about flights ("最早的航班是什么时候"), so it
    // only asks for an explanation when it comes with a term.
    const bool asksMeaning =
        containsAny(message, {"什么意思", "含义", "解释", "怎么用", "explain", "Explain",
                              "what does", "What does", "meaning"}) ||
        (term && containsAny(message, {"是什么", "what is", "What is"}));
    // followRemarks is false when the message is itself a remark, so a remark that asks for
    // remarks to be read cannot cause endless recursion. A question about a known term goes first:
    // asking what RMK means gets the explanation, not the text of a remark.
    if (followRemarks && !(asksMeaning && term) && booking_requests::readsRemark(message))
        return remarkReply(screen, connected);
    if (asksMeaning) {
        Json reply = {{"type", "explain"}};
        if (term) {
            reply["message"] = meaningOf(*term);
            reply["data"] = {{"term", *term}};
        } else {
            reply["message"] = "我可以解释终端指令和显示中的标记，例如：DS# 是什么意思？";
            reply["data"] = nullptr;
        }
        return reply;
    }

    if (containsAny(message, {"下一页", "翻页", "next page"}))
        return {{"type", "commands"}, {"explanation", "翻到下一页"}, {"commands", {"PN"}}};
    if (containsAny(message, {"上一页", "previous page"}))
        return {{"type", "commands"}, {"explanation", "回到上一页"}, {"commands", {"PB"}}};
    if (containsAny(message, {"工作区", "work area"}))
        return {{"type", "commands"}, {"explanation", "显示工作区"}, {"commands", {"DA"}}};
    if (auto booking = booking_requests::reply(message, connected))
        return *booking;

    Trip trip = earlierQuestionTurns(screen);
    const bool earlierTurns = !trip.origin.empty() || !trip.destination.empty() || trip.date;
    // asked holds what this message alone says, so that aboutFlights is not swayed by earlier
    // turns. If those turns did supply something, the search goes on even when the new message has
    // no flight word; the general help is for messages with neither.
    Trip asked;
    readInto(asked, message);
    const bool aboutFlights =
        !asked.origin.empty() || !asked.destination.empty() || asked.date ||
        containsAny(message, {"航班", "机票", "飞", "座位", "flight", "Flight", "fly", "ticket"});
    if (!aboutFlights && !earlierTurns) {
        return {{"type", "explain"},
                {"message", "我可以帮你查询航班（例如：明天北京到上海的航班），"
                            "订座（例如：订第1个航班的Y舱，2个人）、取消项目（取消第3项）、"
                            "提取记录（提取 ABC234 的记录）、封口，翻页、显示工作区，"
                            "或解释终端中的指令和标记。"},
                {"data", nullptr}};
    }
    // Read after the earlier turns, so a correction in the new message replaces the older value.
    readInto(trip, message);
    return tripReply(trip, message, connected);
}

nlohmann::ordered_json AssistantRules::remarkReply(const std::string& screen,
                                                   bool connected) const {
    const std::optional<booking_requests::Remark> remark = booking_requests::lastRemark(screen);
    if (!remark)
        return {{"type", "explain"},
                {"message", "屏幕上没有备注（RMK）。请先提取记录（RT），再让我读备注。"},
                {"data", nullptr}};
    // The remark is read as if it were the request: a remark is text anyone may have
    // written, which is what the client's confirmation of commands is there for.
    const std::string source = "备注 " + remark->number + " 写道：「" + remark->text + "」";
    // The empty screen keeps earlier turns out of the reading. Commands and questions found in the
    // remark are returned with the remark quoted in front; for any other reply type the inner text
    // is dropped and the remark is quoted alone.
    Json inner = answer(clip(remark->text), std::string(), connected, false);
    if (inner["type"] == "commands") {
        inner["explanation"] = source + "。据此" + inner["explanation"].get<std::string>();
        return inner;
    }
    if (inner["type"] == "question") {
        inner["message"] = source + "。" + inner["message"].get<std::string>();
        return inner;
    }
    return {{"type", "explain"}, {"message", source}, {"data", {{"remark", remark->number}}}};
}

nlohmann::ordered_json AssistantRules::tripReply(const Trip& trip, const std::string& message,
                                                 bool connected) const {
    std::vector<std::string> missing;
    if (trip.origin.empty())
        missing.push_back("出发城市");
    if (trip.destination.empty())
        missing.push_back("到达城市");
    if (!trip.date)
        missing.push_back("出发日期");

    // No command is built until all three values are known. With only the origin given, missing
    // has two entries and collected shows the origin beside two nulls.
    if (!missing.empty()) {
        std::string joined;
        for (const std::string& name : missing)
            joined += (joined.empty() ? "" : "、") + name;
        auto orNull = [](const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); };
        return {{"type", "question"},
                {"message", "还需要以下信息才能查询航班：" + joined + "。"},
                {"collected",
                 {{"origin", orNull(trip.origin)},
                  {"destination", orNull(trip.destination)},
                  {"date", trip.date ? Json(travel_date::dayMonth(*trip.date)) : Json(nullptr)}}},
                {"missing", missing}};
    }

    const std::string day = travel_date::dayMonth(*trip.date);
    // The two city codes are joined without a space, as in AV PEKSHA/12DEC.
    Json commands = Json::array({"AV " + trip.origin + trip.destination + "/" + day});
    std::string explanation = "查询 " + cityLabel(trip.origin) + " 到 " +
                              cityLabel(trip.destination) + " " + day + "（" +
                              travel_date::weekday(*trip.date) + "）的航班";
    // QTE without a city pair uses that of the latest AV, so it has to come after the AV command
    // in the list.
    if (containsAny(message, {"运价", "票价", "价格", "多少钱", "fare", "price"})) {
        commands.push_back("QTE");
        explanation += "，并显示运价";
    }
    // The commands are returned all the same; only the explanation tells the user to connect
    // first.
    if (!connected)
        explanation += "。当前未连接主机，请先连接后再执行";
    return {{"type", "commands"}, {"explanation", explanation}, {"commands", commands}};
}

// Changes only the fields the text mentions, so several turns can be read into one trip in
// sequence: "明天到上海" sets the destination and date, and a following "北京" fills the empty origin. Of
// more than two city mentions, the first two are used.
void AssistantRules::readInto(Trip& trip, const std::string& text) const {
    const std::vector<CityMention> cities = findCityMentions(text);
    if (cities.size() >= 2) {
        // "到上海，从北京出发" names the destination first.
        const bool reversed = namesDestination(text, cities[0].position) &&
                              !namesDestination(text, cities[1].position);
        trip.origin = reversed ? cities[1].code : cities[0].code;
        trip.destination = reversed ? cities[0].code : cities[1].code;
    } else if (cities.size() == 1) {
        // A lone city without a direction word becomes the origin if there is none yet, otherwise
        // the destination. Repeating the known origin changes nothing, so an answer like that does
        // not produce a trip from a city to itself.
        const std::string& code = cities[0].code;
        if (namesDestination(text, cities[0].position))
            trip.destination = code;
        else if (trip.origin.empty())
            trip.origin = code;
        else if (code != trip.origin)
            trip.destination = code;
    }
    if (const auto date = findDate(text))
        trip.date = date;
}

std::optional<travel_date::Date> AssistantRules::findDate(const std::string& text) const {
    // "大后天" contains "后天", so it has to be tested first; the other way round, three days ahead
    // would be read as two. These relative words also take precedence over a written date in the
    // same text.
    if (contains(text, "大后天"))
        return travel_date::addDays(m_today, 3);
    if (contains(text, "后天"))
        return travel_date::addDays(m_today, 2);
    if (contains(text, "明天") || contains(text, "tomorrow") || contains(text, "Tomorrow"))
        return travel_date::addDays(m_today, 1);
    if (contains(text, "今天") || contains(text, "today") || contains(text, "Today"))
        return m_today;

    // std::regex works on bytes here, so "日" and "号" are alternatives in a group. In a bracket
    // expression each of their bytes would count as a separate character.
    static const std::regex isoDate(R"((\d{4})[-/.](\d{1,2})[-/.](\d{1,2}))");
    static const std::regex chineseDate(R"((\d{1,2})\s*月\s*(\d{1,2})\s*(?:日|号)?)");
    static const std::regex dayOnly(R"((\d{1,2})\s*(?:日|号))");
    static const std::regex hostDate(R"((\d{1,2})\s?([A-Za-z]{3})(?:\b|$))");
    std::smatch match;
    if (std::regex_search(text, match, isoDate)) {
        const travel_date::Date date{std::chrono::year{std::stoi(match[1])},
                                     std::chrono::month{static_cast<unsigned>(std::stoi(match[2]))},
                                     std::chrono::day{static_cast<unsigned>(std::stoi(match[3]))}};
        // A day that does not exist, such as 2025-02-30, fails ok(), and the patterns below are
        // tried instead.
        if (date.ok())
            return date;
    }
    // Group 2 is the day and group 1 the month, passed in the order nextOccurrence() takes them.
    // Its result is final even when empty: the later patterns are not tried, so the day is not
    // read again without its month.
    if (std::regex_search(text, match, chineseDate))
        return travel_date::nextOccurrence(static_cast<unsigned>(std::stoi(match[2])),
                                           static_cast<unsigned>(std::stoi(match[1])), m_today);
    if (std::regex_search(text, match, dayOnly)) {
        const unsigned day = static_cast<unsigned>(std::stoi(match[1]));
        const unsigned month = static_cast<unsigned>(m_today.month());
        if (auto date = travel_date::nextOccurrence(day, month, m_today))
            return date;
        // Reached when this month gives no date. The remainder wraps the year: December gives 12 %
        // 12 + 1 = 1, January.
        return travel_date::nextOccurrence(day, month % 12 + 1, m_today);
    }
    // A number followed by three letters need not be a date, as in "2 for 18DEC", so each match is
    // offered to parseHostDate() until one is accepted. Joining the two groups drops a space
    // between them.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), hostDate);
         it != std::sregex_iterator(); ++it) {
        if (auto date = travel_date::parseHostDate((*it)[1].str() + (*it)[2].str(), m_today))
            return date;
    }
    return std::nullopt;
}

AssistantRules::Trip AssistantRules::earlierQuestionTurns(const std::string& screen) const {
    // The service keeps no state: a reply to an earlier question is recognised on the
    // screen, where each turn left its "> [AI] " echo and, if asked, the question line.
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    struct Turn {
        std::string request;
        bool answeredWithQuestion = false;
    };
    std::vector<Turn> turns;
    for (const std::string& line : lines) {
        // The echo prefix is 7 bytes long, which is what substr() removes. A question line that
        // comes before any echo has no turn to belong to and is skipped.
        if (startsWith(line, "> [AI] "))
            turns.push_back({clip(line.substr(7)), false});
        else if (startsWith(line, "[AI 需要信息] ") && !turns.empty())
            turns.back().answeredWithQuestion = true;
    }
    // The last echo is the request being answered now.
    if (!turns.empty())
        turns.pop_back();
    // Steps back over the unbroken run of turns that ended in a question. If the earlier turns
    // were answered by question, commands, question, only the last one is read: the commands
    // closed the search before it, and its cities must not leak into the new one.
    std::size_t first = turns.size();
    while (first > 0 && turns[first - 1].answeredWithQuestion)
        --first;

    Trip trip;
    // Oldest first, because readInto() lets later text override earlier text and fills a lone city
    // according to what is already known.
    for (std::size_t i = first; i < turns.size(); ++i)
        readInto(trip, turns[i].request);
    return trip;
}
