/*
 * Turns a booking record into an itinerary in Chinese or English, as plain text, HTML or clipboard
 * data. Small helpers put dates, times and status codes into words, and mostly hand back unchanged
 * what they cannot read. lines() fixes the order of the content; plainText() joins those lines,
 * while html() walks the same list by position and so depends on that order.
 */
#include "screens/record/itinerary.h"

#include <QMimeData>

namespace {

using Language = Itinerary::Language;

// One status code with its wording in both languages, held as UTF-8 and decoded by text().
struct Words {
    const char* status;
    const char* chinese;
    const char* english;
};

// The statuses a customer may meet on an itinerary.
constexpr Words kStatuses[] = {
    {"HK", "已确认", "Confirmed"},
    {"KK", "已确认", "Confirmed"},
    {"RR", "已再确认", "Reconfirmed"},
    {"TK", "航班时刻已变更，已确认", "Schedule changed, confirmed"},
    {"DK", "已订座，待确认", "Booked, awaiting confirmation"},
    {"HL", "候补", "Waitlisted"},
    {"UC", "未能订座", "Not confirmed"},
    {"US", "未能订座", "Not confirmed"},
    {"UN", "航班已取消", "Flight cancelled"},
    {"NO", "未订座", "Not booked"},
    {"HX", "航空公司已取消", "Cancelled by the airline"},
};

// In calendar order: the position found here also picks the name in kEnglishMonths and, plus one,
// gives the month's number.
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kEnglishMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Weekday {
    const char* code;
    const char* chinese;
    const char* english;
};
constexpr Weekday kWeekdays[] = {
    {"MO", "周一", "Mon"}, {"TU", "周二", "Tue"}, {"WE", "周三", "Wed"}, {"TH", "周四", "Thu"},
    {"FR", "周五", "Fri"}, {"SA", "周六", "Sat"}, {"SU", "周日", "Sun"}};

// Both wordings stand side by side at the call, and the language picks one.
QString text(Language language, const char* chinese, const char* english) {
    return QString::fromUtf8(language == Language::Chinese ? chinese : english);
}

// "0639" -> "06:39".
QString clock(const QString& hhmm) {
    // Goes by length alone: "639" has three characters and is returned as it is.
    return hhmm.size() == 4 ? hhmm.left(2) + QLatin1Char(':') + hhmm.mid(2) : hhmm;
}

// Reads characters three to five, in capitals: "20DEC" gives "DEC" and so 11. The day needs two
// digits, as "5JAN" would give "AN" and -1.
int monthIndex(const QString& day) {
    const QString month = day.mid(2, 3);
    for (int i = 0; i < 12; ++i) {
        if (month == QLatin1String(kMonths[i]))
            return i;
    }
    return -1;
}

// "20DEC" -> "12月20日" / "20 Dec"; as it stands when it cannot be read.
QString dayMonth(const QString& day, Language language) {
    const int month = monthIndex(day);
    bool ok = false;
    const int date = day.left(2).toInt(&ok);
    if (month < 0 || !ok)
        return day;
    // The day passes through a number, which drops a leading zero: "05JAN" becomes "1月5日" or "5
    // Jan".
    if (language == Language::Chinese)
        return QStringLiteral("%1月%2日").arg(month + 1).arg(date);
    return QStringLiteral("%1 %2").arg(date).arg(QLatin1String(kEnglishMonths[month]));
}

} // namespace

// Takes over the record but keeps only a pointer to `names`, which must outlive the itinerary.
Itinerary::Itinerary(BookingRecordModel record, Language language, const CodeNames& names)
    : m_record(std::move(record)), m_language(language), m_names(&names) {}

QString Itinerary::title() const {
    return text(m_language, "行程单", "Itinerary");
}

// A status that is not in the table is shown as its bare code.
QString Itinerary::statusInWords(const QString& status, Language language) {
    for (const Words& words : kStatuses) {
        if (status == QLatin1String(words.status))
            return text(language, words.chinese, words.english);
    }
    return status;
}

// Gives the name with the code in brackets, or the code alone when no name is found.
QString Itinerary::city(const QString& code) const {
    const QString name =
        m_names->name(CodeNames::Kind::City, code, m_language == Language::English ? u"en" : u"zh");
    return name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(name, code);
}

// The weekday follows the date in Chinese, "12月20日 周五", and leads it in English, "Fri 20 Dec". An
// unknown weekday leaves the date alone.
QString Itinerary::dayText(const QString& weekday, const QString& day) const {
    QString result = dayMonth(day, m_language);
    for (const Weekday& w : kWeekdays) {
        if (weekday == QLatin1String(w.code))
            return m_language == Language::Chinese
                       ? result + QLatin1Char(' ') + QString::fromUtf8(w.chinese)
                       : QString::fromUtf8(w.english) + QLatin1Char(' ') + result;
    }
    return result;
}

QString Itinerary::namesLine() const {
    QStringList names;
    for (const RecordPassenger& passenger : m_record.passengers) {
        names.append(passenger.child ? passenger.name + text(m_language, "（儿童）", " (child)")
                                     : passenger.name);
    }
    return text(m_language, "旅客：", "Passengers: ") + names.join(text(m_language, "、", ", "));
}

QString Itinerary::segmentLine(const RecordSegment& segment) const {
    const QString arrives =
        clock(segment.arrives) +
        (segment.arrivesNextDay ? text(m_language, "（次日）", " (next day)") : QString());
    // All eight values go into one arg() call, which fills the places in a single pass, so a
    // percent sign inside a value is not taken for a place.
    if (m_language == Language::Chinese)
        return QStringLiteral("%1  %2  %3 %4 → %5 %6  %7舱  %8")
            .arg(dayText(segment.weekday, segment.day), segment.flight, city(segment.origin),
                 clock(segment.departs), city(segment.destination), arrives, segment.bookingClass,
                 statusInWords(segment.status, m_language));
    return QStringLiteral("%1  %2  %3 %4 → %5 %6  Class %7  %8")
        .arg(dayText(segment.weekday, segment.day), segment.flight, city(segment.origin),
             clock(segment.departs), city(segment.destination), arrives, segment.bookingClass,
             statusInWords(segment.status, m_language));
}

// Empty when the record has no limit, which lines() takes as a sign to leave the line out.
QString Itinerary::timeLimitLine() const {
    if (!m_record.timeLimit)
        return {};
    return text(m_language, "出票时限：", "Ticketing time limit: ") +
           dayMonth(m_record.timeLimit->day, m_language) + QLatin1Char(' ') +
           clock(m_record.timeLimit->time);
}

// The order is title, passengers if there are some, numbered segments, reference, then the time
// limit if set. html() counts on it, so a line added before the reference needs a matching step
// there.
QStringList Itinerary::lines() const {
    QStringList out{title()};
    if (!m_record.passengers.isEmpty())
        out.append(namesLine());
    for (qsizetype i = 0; i < m_record.segments.size(); ++i)
        out.append(QStringLiteral("%1. ").arg(i + 1) + segmentLine(m_record.segments.at(i)));
    out.append(text(m_language, "记录编号：", "Booking reference: ") +
               (m_record.locator.isEmpty() ? text(m_language, "（未封口）", "(not yet issued)")
                                           : m_record.locator));
    if (const QString limit = timeLimitLine(); !limit.isEmpty())
        out.append(limit);
    return out;
}

QString Itinerary::plainText() const {
    return lines().join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString Itinerary::html() const {
    const QStringList all = lines();
    QString body = QStringLiteral("<h3>%1</h3>\n").arg(all.first().toHtmlEscaped());
    // Index of the next line not yet written. With passengers and two segments it goes from 1 to 2
    // and then to 4, where the reference stands.
    qsizetype at = 1;
    if (!m_record.passengers.isEmpty())
        body += QStringLiteral("<p>%1</p>\n").arg(all.at(at++).toHtmlEscaped());
    if (!m_record.segments.isEmpty()) {
        body += QStringLiteral("<ol>\n");
        // Built afresh from the segments because the entries of lines() already carry "1. ", and
        // the ordered list adds its own numbers.
        for (const RecordSegment& segment : m_record.segments)
            body += QStringLiteral("<li>%1</li>\n").arg(segmentLine(segment).toHtmlEscaped());
        body += QStringLiteral("</ol>\n");
        // Steps over the numbered copies of the segments, which would otherwise appear again as
        // paragraphs.
        at += m_record.segments.size();
    }
    for (; at < all.size(); ++at)
        body += QStringLiteral("<p>%1</p>\n").arg(all.at(at).toHtmlEscaped());
    const QString lang =
        m_language == Language::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
    // The body goes in as it is: its texts were escaped one by one above, and escaping here would
    // show the tags.
    return QStringLiteral("<html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2</title></head>"
                          "<body>\n%3</body></html>\n")
        .arg(lang, title().toHtmlEscaped(), body);
}

// Offers both forms at once, so the place pasted into can take the formatted or the plain one. The
// caller owns the result.
std::unique_ptr<QMimeData> Itinerary::mimeData() const {
    auto data = std::make_unique<QMimeData>();
    data->setText(plainText());
    data->setHtml(html());
    return data;
}
