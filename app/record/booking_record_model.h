#pragma once

// A booking record as the host last displayed it: the locator, the numbered
// elements in the host's order, and the parts a reader needs typed (names,
// segments, the time limit). Plain values; no widget and no session in here.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

enum class RecordElementKind {
    Name,
    Segment,
    Contact,
    TimeLimit,
    Document,
    Remark,
    Fare,
    Office,
    Other
};

struct RecordPassenger {
    int number = 0;
    QString name; // "ZHANG/SAN"
    bool child = false;
    bool operator==(const RecordPassenger&) const = default;
};

struct RecordSegment {
    int number = 0;
    QString flight;       // "CZ3249"
    QString bookingClass; // "Y"
    QString weekday;      // "MO"
    QString day;          // "20DEC"
    QString origin;       // "PEK"
    QString destination;  // "SHA"
    QString status;       // "DK", "HK", "HX" ...
    int seats = 0;
    QString departs;             // "0639"
    QString arrives;             // "0808"
    bool arrivesNextDay = false; // "+1"
    bool operator==(const RecordSegment&) const = default;
};

struct RecordTimeLimit {
    int number = 0;
    QString time;   // "1200"
    QString day;    // "18DEC"
    QString office; // "PEK001"
    bool operator==(const RecordTimeLimit&) const = default;
};

struct RecordElement {
    int number = 0;
    RecordElementKind kind = RecordElementKind::Other;
    QString text; // as displayed, without its number ("CT 13800000000")
    bool operator==(const RecordElement&) const = default;
};

struct BookingRecordModel {
    enum class Header { New, Stored, Changed }; // "PNR NEW", "PNR ABC234", "... CHANGED"

    QString locator; // empty for a new record
    Header header = Header::New;
    QList<RecordPassenger> passengers;
    QList<RecordSegment> segments;
    std::optional<RecordTimeLimit> timeLimit;
    // Every numbered element in display order; each name is one element.
    QList<RecordElement> elements;
    // The pricing table of the last price run for this record; empty before.
    QStringList price;

    bool operator==(const BookingRecordModel&) const = default;

    QList<RecordElement> elementsOf(RecordElementKind kind) const;
    // The element numbered `number`, if the record has one.
    std::optional<RecordElement> element(int number) const;

    // When the time limit falls, read in `now`'s time zone; the year is the
    // one that puts the day nearest to `now`, as the host writes none.
    std::optional<QDateTime> timeLimitAt(const QDateTime& now) const;
    // The time limit has passed or falls within `within` of `now`.
    bool timeLimitIsNear(const QDateTime& now,
                         std::chrono::minutes within = std::chrono::hours(2)) const;

    // The end of the transaction stored the record under `endedLocator`: what
    // was sold and not yet ended is confirmed now.
    void markEnded(const QString& endedLocator);
};

namespace record_status {

// How a status reads: refused or lost (UC, UN, NO, HX, US, HL), holding a
// confirmed seat (HK, KK, RR), or anything else (DK before the end, TK ...).
enum class Tone { Refused, Confirmed, Other };
Tone tone(const QString& status);

} // namespace record_status
