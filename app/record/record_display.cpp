/*
 * Turns the host's plain-text answers into typed values by matching whole lines against fixed
 * patterns. Each reader first normalises the answer into lines, then checks the line that
 * identifies it and gives nullopt when that does not fit. A record display is then read line by
 * line: a numbered line becomes an element, classed first by its prefix and then by trying the
 * segment, time limit and name patterns in turn. Nothing is kept between calls except the compiled
 * patterns. Entries typed by the user are judged separately, by how they begin.
 */
#include "record/record_display.h"

#include <QRegularExpression>

namespace {

using Kind = RecordElementKind;

// Blank lines are dropped at both ends only; those in between stay, and an empty or blank answer
// gives an empty list.
QStringList answerLines(const QString& answer) {
    QString text = answer;
    // The pair must go before the lone carriage return, or each "\r\n" would become two line feeds
    // and add a blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    return lines;
}

const QRegularExpression& headerPattern() {
    // Group 1 is set for a new record; otherwise group 2 holds the locator and group 3 is set when
    // the record is marked as changed.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*PNR\s+(?:(NEW)|([A-Z0-9]{6})(\s+CHANGED)?)\s*$)"));
    return pattern;
}

// A queue answer puts its count above the record it brings up.
bool isQueueHead(const QString& line) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*QUEUE\s+\d{1,2}\s+COUNT\s+\d+\s*$)"));
    return pattern.match(line).hasMatch();
}

const QRegularExpression& elementPattern() {
    // Splits at the first dot after a number of one or two digits; the rest of the line, further
    // dots included, is the text.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,2})\.(.*)$)"));
    return pattern;
}

bool parseSegment(int number, const QString& text, RecordSegment& segment) {
    // "CZ3249 Y MO20DEC PEKSHA DK1 0639 0808+1" yields flight, class, weekday MO, day 20DEC, PEK,
    // SHA, status DK, 1 seat, both times and the next-day mark. A closing "E" is accepted but not
    // kept.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([A-Z0-9]{2}\d{1,4})\s+([A-Z])\s+([A-Z]{2})(\d{2}[A-Z]{3})\s+([A-Z]{3})([A-Z]{3})\s+)"
        R"(([A-Z]{2})(\d{1,3})\s+(\d{4})\s+(\d{4})(\+1)?(?:\s+E)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    segment = {number,
               match.captured(1),
               match.captured(2),
               match.captured(3),
               match.captured(4),
               match.captured(5),
               match.captured(6),
               match.captured(7),
               match.captured(8).toInt(),
               match.captured(9),
               match.captured(10),
               match.hasCaptured(11)};
    return true;
}

// Reads "TKTL/1200/18DEC/PEK001", with or without spaces around the slashes. Only the shape is
// checked, so a time such as 9999 passes here and fails when it is turned into a date.
bool parseTimeLimit(int number, const QString& text, RecordTimeLimit& limit) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*TKTL\s*/\s*(\d{4})\s*/\s*(\d{2}[A-Z]{3})\s*/\s*([A-Z0-9]+)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    limit = {number, match.captured(1), match.captured(2), match.captured(3)};
    return true;
}

// " 1.ZHANG/SAN 2.LI/SI CHD": all names of the record on one line.
bool parseNames(const QString& line, QList<RecordPassenger>& names) {
    // The whole line must consist of names before any is taken, so a line that is only partly
    // names adds nothing to the list.
    static const QRegularExpression whole(QStringLiteral(
        R"(^(?:\s*\d{1,2}\.\s*[A-Z][A-Z' -]*/[A-Z][A-Z' -]*?(?:\s+CHD)?(?=\s+\d{1,2}\.|\s*$))+\s*$)"));
    // The name part is lazy so that it stops before " CHD": "2.LI/SI CHD" gives "LI/SI" and the
    // child mark, where a greedy match would take CHD into the name.
    static const QRegularExpression one(QStringLiteral(
        R"((\d{1,2})\.\s*([A-Z][A-Z' -]*/[A-Z][A-Z' -]*?)(\s+CHD)?(?=\s+\d{1,2}\.|\s*$))"));
    if (!whole.match(line).hasMatch())
        return false;
    for (auto it = one.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        names.append(
            {match.captured(1).toInt(), match.captured(2).trimmed(), match.hasCaptured(3)});
    }
    return !names.isEmpty();
}

// Other also means "not decided by prefix": segments, time limits and names come back as Other,
// and the caller then tries their patterns.
Kind kindOf(const QString& text) {
    static const QRegularExpression office(QStringLiteral(R"(^[A-Z]{3}\d{3}$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("CT ")))
        return Kind::Contact;
    if (trimmed.startsWith(QLatin1String("SSR ")))
        return Kind::Document;
    if (trimmed.startsWith(QLatin1String("RMK")))
        return Kind::Remark;
    if (trimmed.startsWith(QLatin1String("FC/")) || trimmed.startsWith(QLatin1String("FN/")))
        return Kind::Fare;
    if (office.match(trimmed).hasMatch())
        return Kind::Office;
    return Kind::Other;
}

} // namespace

std::optional<BookingRecordModel> RecordDisplay::parse(const QString& answer) {
    const QStringList lines = answerLines(answer);
    qsizetype at = 0;
    if (at < lines.size() && isQueueHead(lines.at(at)))
        ++at;
    // A queue head with nothing below it ends here, as does an empty answer.
    if (at >= lines.size())
        return std::nullopt;
    const QRegularExpressionMatch header = headerPattern().match(lines.at(at));
    if (!header.hasMatch())
        return std::nullopt;
    BookingRecordModel record;
    // For a new record the defaults already hold: an empty locator and Header::New.
    if (!header.hasCaptured(1)) {
        record.locator = header.captured(2);
        record.header = header.hasCaptured(3) ? BookingRecordModel::Header::Changed
                                              : BookingRecordModel::Header::Stored;
    }

    for (++at; at < lines.size(); ++at) {
        const QString& line = lines.at(at);
        if (line.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch element = elementPattern().match(line);
        if (!element.hasMatch()) {
            // A long element goes on, indented, on the next line.
            if (!line.at(0).isSpace() || record.elements.isEmpty())
                return std::nullopt;
            // Only the element's text grows; its kind, and any segment or time limit read from its
            // first line, are already settled.
            record.elements.last().text += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        const int number = element.captured(1).toInt();
        const QString text = element.captured(2);
        const Kind kind = kindOf(text);
        RecordSegment segment;
        RecordTimeLimit limit;
        QList<RecordPassenger> names;
        if (kind != Kind::Other) {
            record.elements.append({number, kind, text.trimmed()});
        } else if (parseSegment(number, text, segment)) {
            record.segments.append(segment);
            record.elements.append({number, Kind::Segment, text.trimmed()});
        } else if (parseTimeLimit(number, text, limit)) {
            // If a display holds several time limits, the last one is kept here, while each stays
            // in the element list.
            record.timeLimit = limit;
            record.elements.append({number, Kind::TimeLimit, text.trimmed()});
        } else if (parseNames(line, names)) {
            // Names are read from the full line, not from `text`, because the first passenger's
            // number was cut off there. One line can thus add several elements, each under its own
            // number.
            for (const RecordPassenger& name : names) {
                record.passengers.append(name);
                record.elements.append(
                    {name.number, Kind::Name,
                     name.name + (name.child ? QStringLiteral(" CHD") : QString())});
            }
        } else {
            record.elements.append({number, Kind::Other, text.trimmed()});
        }
    }
    return record;
}

// The answer must be this single line once outer blank lines are gone; any further text makes it
// nullopt.
std::optional<QString> RecordDisplay::endedLocator(const QString& answer) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Z0-9]{6})\s+-\s*EOT SUCCESSFUL\s*$)"));
    const QStringList lines = answerLines(answer);
    if (lines.size() != 1)
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(lines.first());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QStringList> RecordDisplay::pricing(const QString& answer) {
    static const QRegularExpression total(QStringLiteral(R"(^\s*TOTAL\s+[A-Z]{3}\s+[\d.]+\s*$)"));
    QStringList lines = answerLines(answer);
    // Three lines is the least that holds the heading, one row and the total. The heading is then
    // removed, while the total stays as the last row.
    if (lines.size() < 3 || lines.first().trimmed() != u"PAT:A" ||
        !total.match(lines.last()).hasMatch())
        return std::nullopt;
    lines.removeFirst();
    QStringList table;
    for (const QString& line : lines) {
        // Only the right end is trimmed, since spaces at the left keep the columns aligned.
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        table.append(line.left(end));
    }
    return table;
}

bool RecordDisplay::mayChangeRecord(const QString& entry) {
    // The first word decides, as on the host; an end or an ignore changes
    // what is in work too.
    static const QRegularExpression changing(
        QStringLiteral(R"(^\s*(?:SD|SS|NM|CT|TKTL|SSR|OSI|RMK|XE|PAT|@|\\|IG?(?:\s|$)|QN|QD))"),
        QRegularExpression::CaseInsensitiveOption);
    return changing.match(entry).hasMatch();
}
