#include "view/terminal_highlighter.h"

#include "view/answer_rules.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kCyan = 0xFF00BCD4;
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kYellow = 0xFFFFEB3B;
constexpr QRgb kCodeBackground = 0x4DF44336;
constexpr QRgb kLinkBlue = 0xFF66CCFF;
constexpr QRgb kFrameGrey = 0xFF757575;

// White space ends a bare address; with Unicode properties \s also covers the
// no-break and ideographic spaces that appear in Chinese text. Where inside the
// candidate the address really ends is decided by bareUrlLength.
const QRegularExpression& bareUrlPattern() {
    static const QRegularExpression pattern(u"https?://\\S+"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// ASCII punctuation that ends a sentence around an address rather than
// belonging to it: shed from the end of an address.
bool isTrailingPunctuation(QChar c) {
    return QStringView(u".,;:!?'\"").contains(c);
}

// Full-width punctuation and brackets: Chinese text runs on without a blank,
// and no address holds one of these raw, so one ends the address where it stands.
bool endsAddress(QChar c) {
    static const QString marks =
        u"\u3002\uFF0C\u3001\uFF1B\uFF1A\uFF01\uFF1F\uFF0E\u2026\u201C\u201D\u2018\u2019"
        u"\uFF08\uFF09\uFF3B\uFF3D\uFF5B\uFF5D\u3010\u3011\u300C\u300D\u300E\u300F\u300A\u300B\u3008\u3009"_s;
    return marks.contains(c);
}

// The length of the address at the start of `candidate`: it stops before the
// first full-width mark and before the first closing bracket that it did not
// open itself, then sheds trailing sentence punctuation. The scheme alone is
// no address (0).
qsizetype bareUrlLength(QStringView candidate, qsizetype schemeLength) {
    static constexpr QStringView opening = u"([{";
    static constexpr QStringView closing = u")]}";
    QString open; // brackets opened inside the address, innermost last
    qsizetype end = candidate.size();
    for (qsizetype i = schemeLength; i < candidate.size(); ++i) {
        const QChar c = candidate.at(i);
        if (endsAddress(c)) {
            end = i;
            break;
        }
        if (opening.contains(c)) {
            open.append(c);
            continue;
        }
        const qsizetype closes = closing.indexOf(c);
        if (closes < 0)
            continue;
        if (open.isEmpty() || open.back() != opening.at(closes)) {
            end = i;
            break;
        }
        open.chop(1);
    }
    while (end > schemeLength && isTrailingPunctuation(candidate.at(end - 1)))
        --end;
    return end > schemeLength ? end : 0;
}

const QRegularExpression& markdownLinkPattern() {
    static const QRegularExpression pattern(u"\\[([^\\]]+)\\]\\((https?://[^)]+)\\)"_s);
    return pattern;
}

// \b stays ASCII on purpose: Chinese characters bound a code like any other
// non-word character.
const QRegularExpression& flightCodePattern() {
    static const QRegularExpression pattern(u"\\b([A-Z])([0-9A])\\b"_s);
    return pattern;
}

RunSpan span(qsizetype start, qsizetype length, TerminalRunStyle style) {
    return RunSpan{qint32(start), qint32(length), 0, 0, style, TerminalRunAction::None};
}

RunSpan linkSpan(qsizetype start, qsizetype length, qsizetype urlStart, qsizetype urlLength,
                 TerminalRunStyle style) {
    return RunSpan{qint32(start),     qint32(length), qint32(urlStart),
                   qint32(urlLength), style,          TerminalRunAction::None};
}

// Walks the pattern's matches left to right; the gaps between them become
// base runs and `addMatch` turns each match into its own runs.
template <typename AddMatch>
RunSpans splitByPattern(QStringView line, const QRegularExpression& pattern, AddMatch addMatch) {
    RunSpans spans;
    qsizetype last = 0;
    auto matches = pattern.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(0) > last) {
            spans.push_back(span(last, match.capturedStart(0) - last, TerminalRunStyle::Base));
        }
        addMatch(spans, match);
        last = match.capturedEnd(0);
    }
    if (last < line.size()) {
        spans.push_back(span(last, line.size() - last, TerminalRunStyle::Base));
    }
    return spans;
}

QList<StyledRun> runsOf(const QString& line, const RunSpans& spans) {
    return terminal_highlighter::toRuns(line, spans);
}

} // namespace

QFont TerminalStyles::baseFont(int pixels) {
    QFont font;
    // The bundled file registers as "JetBrains Mono"; the first name is the
    // family the screen asks for, the last one covers Chinese text.
    font.setFamilies({u"JetBrainsMono"_s, u"JetBrains Mono"_s, u"WenQuanYi Micro Hei"_s});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

QColor TerminalStyles::color(TerminalRunStyle style) {
    switch (style) {
    case TerminalRunStyle::Prompt:
        return QColor::fromRgba(kCyan);
    case TerminalRunStyle::Error:
        return QColor::fromRgba(kRed);
    case TerminalRunStyle::HighlightedCode:
        return QColor::fromRgba(kYellow);
    case TerminalRunStyle::Link:
        return QColor::fromRgba(kLinkBlue);
    case TerminalRunStyle::LinkFrame:
        return QColor::fromRgba(kFrameGrey);
    case TerminalRunStyle::StatusAlert:
        return QColor::fromRgba(kRed);
    case TerminalRunStyle::ActionCode:
    case TerminalRunStyle::StatusGood:
    case TerminalRunStyle::Base:
    case TerminalRunStyle::Separator:
        break;
    }
    return QColor::fromRgba(kGreen);
}

QTextCharFormat TerminalStyles::format(TerminalRunStyle style) {
    QTextCharFormat format;
    format.setForeground(color(style));
    if (style == TerminalRunStyle::HighlightedCode) {
        format.setBackground(QColor::fromRgba(kCodeBackground));
        format.setFontWeight(QFont::Bold);
    }
    if (style == TerminalRunStyle::Link) {
        format.setFontUnderline(true);
        format.setUnderlineColor(QColor::fromRgba(kLinkBlue));
    }
    if (style == TerminalRunStyle::ActionCode) {
        // Marked as something to tap without taking a colour of its own.
        format.setUnderlineStyle(QTextCharFormat::DotLine);
        format.setUnderlineColor(QColor::fromRgba(kGreen));
    }
    if (style == TerminalRunStyle::StatusAlert || style == TerminalRunStyle::StatusGood)
        format.setFontWeight(QFont::Bold);
    return format;
}

namespace terminal_highlighter {

namespace {

// Text around a range that the run rules look at to find the runs inside it.
constexpr qsizetype kNearContext = 2048;

constexpr std::array<bool LineMarks::*, 5> kMarkFields{
    &LineMarks::markdownLink, &LineMarks::secureUrl, &LineMarks::plainUrl, &LineMarks::flightOpen,
    &LineMarks::flightClosed};
constexpr std::array<QStringView, 5> kMarkTexts{u"](http", u"https://", u"http://", u"DS#", u"DS!"};

// The rule is chosen by the whole line (its marks and its start); its runs
// are found in `part`.
RunSpans ruleSpans(QStringView line, const LineMarks& marks, QStringView part) {
    if (marks.markdownLink) {
        RunSpans spans = highlightMarkdownLinkSpans(part);
        if (!spans.empty()) {
            return spans;
        }
    }
    if (marks.secureUrl || marks.plainUrl) {
        return highlightBareUrlSpans(part);
    }
    if (line.startsWith(u'>')) {
        return {span(0, part.size(), TerminalRunStyle::Prompt)};
    }
    if (line.startsWith(u"ERROR"_s)) {
        return {span(0, part.size(), TerminalRunStyle::Error)};
    }
    if (marks.flightOpen || marks.flightClosed) {
        RunSpans spans = highlightFlightSpans(part);
        // Only a whole line knows its number; a chunk of a long one sells nothing.
        if (part.size() == line.size())
            AnswerRules::addSellActions(line, spans);
        return spans;
    }
    if (RunSpans spans = AnswerRules::answerSpans(line);
        !spans.empty() && part.size() == line.size())
        return spans;
    return {span(0, part.size(), TerminalRunStyle::Base)};
}

} // namespace

LineMarks lineMarks(QStringView line) {
    LineMarks marks;
    for (size_t i = 0; i < kMarkFields.size(); ++i) {
        marks.*kMarkFields[i] = line.contains(kMarkTexts[i]);
    }
    return marks;
}

LineMarks updatedLineMarks(const LineMarks& before, QStringView line, qsizetype from,
                           qsizetype inserted) {
    LineMarks marks;
    for (size_t i = 0; i < kMarkFields.size(); ++i) {
        // A mark made by the edit overlaps the inserted text or, for an
        // empty insertion, the point where text was removed.
        const qsizetype reach = kMarkTexts[i].size() - 1;
        const qsizetype start = std::clamp<qsizetype>(from - reach, 0, line.size());
        const qsizetype end = std::clamp<qsizetype>(from + inserted + reach, start, line.size());
        marks.*kMarkFields[i] = line.mid(start, end - start).contains(kMarkTexts[i]) ||
                                (before.*kMarkFields[i] && line.contains(kMarkTexts[i]));
    }
    return marks;
}

RunSpans highlightLineSpans(QStringView line) {
    return ruleSpans(line, lineMarks(line), line);
}

RunSpans highlightLineSpansNear(QStringView line, qsizetype from, qsizetype to) {
    return highlightLineSpansNear(line, lineMarks(line), from, to);
}

RunSpans highlightLineSpansNear(QStringView line, const LineMarks& marks, qsizetype from,
                                qsizetype to) {
    from = std::clamp<qsizetype>(from, 0, line.size());
    to = std::clamp<qsizetype>(to, from, line.size());
    const qsizetype windowFrom = std::max<qsizetype>(0, from - kNearContext);
    const qsizetype windowTo = std::min(line.size(), to + kNearContext);
    RunSpans spans;
    for (RunSpan found : ruleSpans(line, marks, line.mid(windowFrom, windowTo - windowFrom))) {
        const qsizetype start = std::max<qsizetype>(found.start + windowFrom, from);
        const qsizetype end = std::min<qsizetype>(found.start + found.length + windowFrom, to);
        if (start >= end) {
            continue;
        }
        found.start = qint32(start);
        found.length = qint32(end - start);
        if (found.urlLength > 0) {
            found.urlStart += qint32(windowFrom);
        }
        spans.push_back(found);
    }
    return spans;
}

RunSpans highlightBareUrlSpans(QStringView line) {
    RunSpans spans;
    qsizetype last = 0; // end of the text already covered by runs
    qsizetype from = 0;
    // The next search starts behind the address, not behind the candidate, so an
    // address after a stray bracket in the same word is still found.
    for (QRegularExpressionMatch match = bareUrlPattern().match(line, from); match.hasMatch();
         match = bareUrlPattern().match(line, from)) {
        const qsizetype start = match.capturedStart(0);
        const QStringView candidate = match.capturedView(0);
        const qsizetype schemeLength = candidate.indexOf(u"://"_s) + 3;
        const qsizetype length = bareUrlLength(candidate, schemeLength);
        if (length == 0) {
            // No address behind this scheme; another one may begin right after it.
            from = start + schemeLength;
            continue;
        }
        if (start > last)
            spans.push_back(span(last, start - last, TerminalRunStyle::Base));
        spans.push_back(linkSpan(start, length, start, length, TerminalRunStyle::Link));
        last = from = start + length;
    }
    if (last < line.size())
        spans.push_back(span(last, line.size() - last, TerminalRunStyle::Base));
    return spans;
}

RunSpans highlightMarkdownLinkSpans(QStringView line) {
    return splitByPattern(line, markdownLinkPattern(), [](RunSpans& spans, const auto& match) {
        const qsizetype start = match.capturedStart(0);
        spans.push_back(span(start, 1, TerminalRunStyle::LinkFrame));
        spans.push_back(linkSpan(match.capturedStart(1), match.capturedLength(1),
                                 match.capturedStart(2), match.capturedLength(2),
                                 TerminalRunStyle::Link));
        // "](", the address and ")" are one grey run.
        spans.push_back(span(match.capturedEnd(1), match.capturedEnd(0) - match.capturedEnd(1),
                             TerminalRunStyle::LinkFrame));
    });
}

RunSpans highlightFlightSpans(QStringView line) {
    return splitByPattern(line, flightCodePattern(), [](RunSpans& spans, const auto& match) {
        // A code whose second character is "0" is matched but stays plain.
        const QChar second = match.capturedView(2).front();
        const bool highlighted = second == u'A' || (second >= u'1' && second <= u'9');
        spans.push_back(
            span(match.capturedStart(0), match.capturedLength(0),
                 highlighted ? TerminalRunStyle::HighlightedCode : TerminalRunStyle::Base));
    });
}

QList<StyledRun> toRuns(QStringView line, const RunSpans& spans) {
    QList<StyledRun> runs;
    runs.reserve(qsizetype(spans.size()));
    for (const RunSpan& s : spans) {
        StyledRun run;
        run.text = line.mid(s.start, s.length).toString();
        run.style = s.style;
        if (s.urlLength > 0) {
            run.url = line.mid(s.urlStart, s.urlLength).toString();
        }
        runs.append(std::move(run));
    }
    return runs;
}

QList<StyledRun> highlightLine(const QString& line) {
    return runsOf(line, highlightLineSpans(line));
}

QList<StyledRun> highlightBareUrls(const QString& line) {
    return runsOf(line, highlightBareUrlSpans(line));
}

QList<StyledRun> highlightMarkdownLinkLine(const QString& line) {
    return runsOf(line, highlightMarkdownLinkSpans(line));
}

QList<StyledRun> highlightFlightLine(const QString& line) {
    return runsOf(line, highlightFlightSpans(line));
}

QList<StyledRun> buildTextSpan(const QString& text) {
    if (text.isEmpty()) {
        return {StyledRun{}};
    }
    QList<StyledRun> runs;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const QStringView line =
            QStringView(text).mid(start, (end < 0 ? text.size() : end) - start);
        runs.append(toRuns(line, highlightLineSpans(line)));
        if (end < 0) {
            break;
        }
        runs.append(StyledRun{u"\n"_s, TerminalRunStyle::Separator, {}});
        start = end + 1;
    }
    return runs;
}

} // namespace terminal_highlighter
