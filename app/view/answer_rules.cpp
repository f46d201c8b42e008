#include "view/answer_rules.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <array>

namespace {

using namespace Qt::Literals::StringLiterals;

enum class Kind : quint8 {
    Locator,     // RT <locator>
    Element,     // XE <n>
    Status,      // a segment status, coloured by its need
    TicketLimit, // TKTL/HHMM/DDMMM, marked when close
};

// The one table of answer rules. Each pattern's first group is the run; the
// text around it stays base. Patterns are anchored or bounded so that a code
// inside a word is no code.
struct Rule {
    Kind kind;
    QRegularExpression pattern;
};

const std::array<Rule, 5>& rules() {
    static const std::array<Rule, 5> table{{
        // A record display's first line: "PNR B8LXX8", "PNR B8LXX8 CHANGED".
        {Kind::Locator, QRegularExpression(u"^PNR ([A-Z2-9]{6})(?: CHANGED)?\\s*$"_s)},
        // An end or a cancellation: "B8LXX8 -EOT SUCCESSFUL", "… -PNR CANCELLED".
        {Kind::Locator,
         QRegularExpression(u"^([A-Z2-9]{6}) -(?:EOT SUCCESSFUL|PNR CANCELLED)\\s*$"_s)},
        // An element's number, right-aligned in two columns at the line start.
        {Kind::Element, QRegularExpression(u"^ ?([1-9][0-9]?\\.)(?![0-9])(?=\\s*\\S)"_s)},
        {Kind::TicketLimit,
         QRegularExpression(
             u"^ ?[1-9][0-9]?\\.(TKTL/([0-9]{4})/([0-9]{1,2}[A-Z]{3}))(?=/|\\s*$)"_s)},
        // Statuses with their seats ("HK2", "UC1"); only on lines with a flight.
        {Kind::Status,
         QRegularExpression(u"\\b((?:HK|KK|RR|DK|TK|HL|UC|UN|NO|HX|US)[0-9]{0,3})\\b"_s)},
    }};
    return table;
}

const QRegularExpression& flightNumberPattern() {
    // Two-character airline designator (letters, or a letter and a digit)
    // and a number of three or four digits, as a word of its own.
    static const QRegularExpression pattern(
        u"\\b(?:[A-Z]{2}|[A-Z][0-9]|[0-9][A-Z])[0-9]{3,4}\\b"_s);
    return pattern;
}

// The number an availability line starts with ("1-", " 2 "): blanks, one to
// three digits, then a blank or "-"; empty when it has none.
QStringView lineNumber(QStringView line) {
    qsizetype start = 0;
    while (start < line.size() && line[start] == u' ')
        ++start;
    qsizetype end = start;
    while (end < line.size() && end - start < 4 && line[end] >= u'0' && line[end] <= u'9')
        ++end;
    if (end == start || end - start > 3 || end >= line.size() ||
        (line[end] != u' ' && line[end] != u'-'))
        return {};
    return line.mid(start, end - start);
}

TerminalRunStyle statusStyle(QStringView status) {
    static constexpr std::array<QStringView, 6> alert{u"UC", u"UN", u"NO", u"HX", u"US", u"HL"};
    static constexpr std::array<QStringView, 3> good{u"HK", u"KK", u"RR"};
    const QStringView code = status.first(2);
    if (std::find(alert.begin(), alert.end(), code) != alert.end())
        return TerminalRunStyle::StatusAlert;
    if (std::find(good.begin(), good.end(), code) != good.end())
        return TerminalRunStyle::StatusGood;
    return TerminalRunStyle::Base;
}

std::function<QDateTime()>& nowSource() {
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

// The seats a class code shows: its digit, or "9+" for "A".
QString seatsShown(QChar second) {
    return second == u'A' ? u"9+"_s : QString(second);
}

bool isUpper(QChar c) {
    return c >= u'A' && c <= u'Z';
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isWordChar(QChar c) {
    return isUpper(c) || isDigit(c) || (c >= u'a' && c <= u'z') || c == u'_';
}

// Quick looks that let most lines pass without a pattern being tried: the
// patterns are searched only where a line may hold what they find.
bool mayHoldLocator(QStringView line) {
    return line.startsWith(u"PNR ") ||
           (line.size() >= 8 && line[6] == u' ' && line[7] == u'-' && isWordChar(line[0]));
}

bool mayHoldElement(QStringView line) {
    const qsizetype first = line.startsWith(u' ') ? 1 : 0;
    if (line.size() < first + 3 || line[first] < u'1' || line[first] > u'9')
        return false;
    return line[first + 1] == u'.' || (isDigit(line[first + 1]) && line[first + 2] == u'.');
}

// A two-letter status word of the table, standing at a word's start.
bool mayHoldStatus(QStringView line) {
    static constexpr std::array<QStringView, 11> codes{u"HK", u"KK", u"RR", u"DK", u"TK", u"HL",
                                                       u"UC", u"UN", u"NO", u"HX", u"US"};
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (!isUpper(line[i]) || !isUpper(line[i + 1]) || (i > 0 && isWordChar(line[i - 1])))
            continue;
        const QStringView pair = line.mid(i, 2);
        if (std::find(codes.begin(), codes.end(), pair) != codes.end())
            return true;
    }
    return false;
}

} // namespace

bool AnswerRules::hasFlightNumber(QStringView line) {
    return flightNumberPattern().match(line).hasMatch();
}

RunSpans AnswerRules::answerSpans(QStringView line) {
    if (line.size() > maxLineLength || line.isEmpty())
        return {};
    struct Found {
        qsizetype start, length;
        TerminalRunStyle style;
        TerminalRunAction action;
    };
    const bool locator = mayHoldLocator(line);
    const bool element = mayHoldElement(line);
    const bool status = mayHoldStatus(line) && hasFlightNumber(line);
    const qsizetype limitAt = line.indexOf(u".TKTL/");
    const bool ticketLimit = limitAt > 0 && limitAt <= 3;
    if (!locator && !element && !status)
        return {};
    std::vector<Found> found;
    for (const Rule& rule : rules()) {
        const bool wanted = rule.kind == Kind::Locator       ? locator
                            : rule.kind == Kind::Status      ? status
                            : rule.kind == Kind::TicketLimit ? element && ticketLimit
                                                             : element;
        if (!wanted)
            continue;
        auto matches = rule.pattern.globalMatch(line);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype start = match.capturedStart(1);
            const qsizetype length = match.capturedLength(1);
            switch (rule.kind) {
            case Kind::Locator:
                found.push_back(
                    {start, length, TerminalRunStyle::ActionCode, TerminalRunAction::Retrieve});
                break;
            case Kind::Element:
                found.push_back(
                    {start, length, TerminalRunStyle::ActionCode, TerminalRunAction::Element});
                break;
            case Kind::TicketLimit:
                if (ticketLimitIsNear(match.capturedView(2), match.capturedView(3), nowSource()()))
                    found.push_back(
                        {start, length, TerminalRunStyle::StatusAlert, TerminalRunAction::None});
                break;
            case Kind::Status:
                if (const TerminalRunStyle style = statusStyle(match.capturedView(1));
                    style != TerminalRunStyle::Base)
                    found.push_back({start, length, style, TerminalRunAction::None});
                break;
            }
        }
    }
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.start < b.start; });
    RunSpans spans;
    qsizetype last = 0;
    for (const Found& f : found) {
        if (f.start < last)
            continue; // overlaps a run already taken
        if (f.start > last)
            spans.push_back(RunSpan{qint32(last), qint32(f.start - last), 0, 0,
                                    TerminalRunStyle::Base, TerminalRunAction::None});
        spans.push_back(RunSpan{qint32(f.start), qint32(f.length), 0, 0, f.style, f.action});
        last = f.start + f.length;
    }
    if (last < line.size())
        spans.push_back(RunSpan{qint32(last), qint32(line.size() - last), 0, 0,
                                TerminalRunStyle::Base, TerminalRunAction::None});
    return spans;
}

void AnswerRules::addSellActions(QStringView line, RunSpans& spans) {
    if (lineNumber(line).isEmpty())
        return;
    // Only the class list behind the sell mark: codes before it are other fields.
    qsizetype marks = line.indexOf(u"DS#");
    if (const qsizetype closed = line.indexOf(u"DS!"); marks < 0 || (closed >= 0 && closed < marks))
        marks = closed;
    if (marks < 0)
        return;
    for (RunSpan& span : spans) {
        if (span.start < marks || span.length != 2 || span.urlLength != 0)
            continue;
        const QStringView code = line.mid(span.start, 2);
        if (code[0] >= u'A' && code[0] <= u'Z' &&
            (code[1] == u'A' || (code[1] >= u'0' && code[1] <= u'9')))
            span.action = TerminalRunAction::Sell;
    }
}

QString AnswerRules::entryFor(QStringView line, const RunSpan& span, int seats) {
    const QStringView text = line.mid(span.start, span.length);
    switch (span.action) {
    case TerminalRunAction::Sell: {
        const QStringView number = lineNumber(line);
        if (number.isEmpty() || text.isEmpty())
            return {};
        seats = std::clamp(seats, minimumSeats, maximumSeats);
        return u"SD"_s + number.toString() + text.front() + QString::number(seats);
    }
    case TerminalRunAction::Retrieve:
        return u"RT "_s + text.toString();
    case TerminalRunAction::Element:
        return u"XE "_s + elementNumber(line, span);
    case TerminalRunAction::None:
        break;
    }
    return {};
}

QString AnswerRules::elementNumber(QStringView line, const RunSpan& span) {
    if (span.action != TerminalRunAction::Element)
        return {};
    QStringView text = line.mid(span.start, span.length);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text.trimmed().toString();
}

QString AnswerRules::actionName(QStringView line, const RunSpan& span, int seats) {
    Q_UNUSED(seats)
    const QStringView text = line.mid(span.start, span.length);
    switch (span.action) {
    case TerminalRunAction::Sell:
        return tr("舱位 %1，%2 座，订座").arg(text.first(1), seatsShown(text[1]));
    case TerminalRunAction::Retrieve:
        return tr("记录 %1，提取").arg(text);
    case TerminalRunAction::Element:
        return tr("第 %1 项，取消").arg(elementNumber(line, span));
    case TerminalRunAction::None:
        break;
    }
    return {};
}

QString AnswerRules::actionToolTip(QStringView line, const RunSpan& span) {
    if (span.action != TerminalRunAction::Sell)
        return {};
    const QStringView code = line.mid(span.start, span.length);
    if (code[1] == u'A')
        return tr("%1 舱：9 座或以上").arg(code.first(1));
    if (code[1] == u'0')
        return tr("%1 舱：无座").arg(code.first(1));
    return tr("%1 舱：%2 座").arg(code.first(1), code.mid(1));
}

std::pair<qsizetype, qsizetype> AnswerRules::codeWordAt(QStringView line, qsizetype column) {
    if (line.size() > maxLineLength || column < 0 || column >= line.size() ||
        !hasFlightNumber(line))
        return {column, column};
    const auto isWord = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    if (!isWord(line[column]))
        return {column, column};
    qsizetype start = column;
    while (start > 0 && isWord(line[start - 1]))
        --start;
    qsizetype end = column + 1;
    while (end < line.size() && isWord(line[end]))
        ++end;
    return {start, end};
}

void AnswerRules::setClock(std::function<QDateTime()> now) {
    nowSource() = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

bool AnswerRules::ticketLimitIsNear(QStringView hhmm, QStringView dayMonth, const QDateTime& now) {
    static const QStringList months{u"JAN"_s, u"FEB"_s, u"MAR"_s, u"APR"_s, u"MAY"_s, u"JUN"_s,
                                    u"JUL"_s, u"AUG"_s, u"SEP"_s, u"OCT"_s, u"NOV"_s, u"DEC"_s};
    if (hhmm.size() != 4 || dayMonth.size() < 4)
        return false;
    const int month = int(months.indexOf(dayMonth.last(3).toString())) + 1;
    const int day = dayMonth.first(dayMonth.size() - 3).toInt();
    const QTime time(hhmm.first(2).toInt(), hhmm.last(2).toInt());
    if (month == 0 || !time.isValid())
        return false;
    // The display names no year: the limit is the one nearest to now, so
    // "02JAN" seen on 31 December is two days ahead, not a year ago.
    QDateTime nearest;
    for (const int year : {now.date().year() - 1, now.date().year(), now.date().year() + 1}) {
        const QDate date(year, month, day);
        if (!date.isValid())
            continue;
        const QDateTime limit(date, time, now.timeZone());
        if (!nearest.isValid() || std::abs(limit.secsTo(now)) < std::abs(nearest.secsTo(now)))
            nearest = limit;
    }
    return nearest.isValid() && now.secsTo(nearest) <= 2 * 3600;
}
