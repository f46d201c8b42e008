/*
 * Answers questions about a booking record already split into typed parts, and rewrites it once
 * its transaction has ended. Lookups walk the element list in display order and return copies. The
 * time limit stays as the host's text and is dated on each call against the `now` passed in. A
 * segment's status is held twice, in the segment and in its element's text, so ending the record
 * updates both.
 */
#include "record/booking_record_model.h"

#include <QLocale>
#include <QTimeZone>
#include <cstdlib>

QList<RecordElement> BookingRecordModel::elementsOf(RecordElementKind kind) const {
    QList<RecordElement> found;
    for (const RecordElement& element : elements) {
        if (element.kind == kind)
            found.append(element);
    }
    return found;
}

std::optional<RecordElement> BookingRecordModel::element(int number) const {
    for (const RecordElement& element : elements) {
        if (element.number == number)
            return element;
    }
    return std::nullopt;
}

// With `now` on 2 January 2025 and a limit of 20DEC, the candidates fall in 2024, 2025 and 2026;
// 20 December 2024 is 13 days off and wins.
std::optional<QDateTime> BookingRecordModel::timeLimitAt(const QDateTime& now) const {
    if (!timeLimit)
        return std::nullopt;
    const QTime time = QTime::fromString(timeLimit->time, QStringLiteral("HHmm"));
    // Month names as the host writes them, whatever the interface language.
    const QLocale c = QLocale::c();
    // Turns "18DEC" into "18 Dec", the case in which the C locale spells its short month names.
    const QString day = timeLimit->day.left(2) + QLatin1Char(' ') + timeLimit->day.mid(2, 1) +
                        timeLimit->day.mid(3).toLower();
    std::optional<QDateTime> nearest;
    for (int year = now.date().year() - 1; year <= now.date().year() + 1; ++year) {
        const QDate date =
            c.toDate(day + QLatin1Char(' ') + QString::number(year), QStringLiteral("dd MMM yyyy"));
        // 29FEB is a date only in leap years, so other years drop out here; an unreadable time
        // drops all three and leaves the result empty.
        if (!date.isValid() || !time.isValid())
            continue;
        const QDateTime at(date, time, now.timeZone());
        if (!nearest || std::llabs(at.secsTo(now)) < std::llabs(nearest->secsTo(now)))
            nearest = at;
    }
    return nearest;
}

// A limit already passed gives a negative distance, which is below any non-negative `within`;
// without a readable limit the answer is false.
bool BookingRecordModel::timeLimitIsNear(const QDateTime& now, std::chrono::minutes within) const {
    const std::optional<QDateTime> at = timeLimitAt(now);
    return at && now.secsTo(*at) <= std::chrono::seconds(within).count();
}

void BookingRecordModel::markEnded(const QString& endedLocator) {
    locator = endedLocator;
    header = Header::Stored;
    for (RecordSegment& segment : segments) {
        if (segment.status == u"DK")
            segment.status = QStringLiteral("HK");
    }
    // The element texts are the display's; the segments' follow the same rule.
    for (RecordElement& element : elements) {
        if (element.kind != RecordElementKind::Segment)
            continue;
        // Elements and segments are joined by number: with two seats, " DK2" in the text becomes "
        // HK2", and a text without it stays as it is.
        for (const RecordSegment& segment : segments) {
            if (segment.number == element.number)
                element.text.replace(QStringLiteral(" DK%1").arg(segment.seats),
                                     QStringLiteral(" HK%1").arg(segment.seats));
        }
    }
}

namespace record_status {

Tone tone(const QString& status) {
    static const QStringList refused = {QStringLiteral("UC"), QStringLiteral("UN"),
                                        QStringLiteral("NO"), QStringLiteral("HX"),
                                        QStringLiteral("US"), QStringLiteral("HL")};
    static const QStringList confirmed = {QStringLiteral("HK"), QStringLiteral("KK"),
                                          QStringLiteral("RR")};
    if (refused.contains(status))
        return Tone::Refused;
    if (confirmed.contains(status))
        return Tone::Confirmed;
    return Tone::Other;
}

} // namespace record_status
