#pragma once

// Follows one area's answers and keeps the booking record as the host last
// displayed it, with the records seen lately. It reads only what the session
// model reports as written into the screen, holds it in memory only, and drops
// it when the screen is cleared or the session ends.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "record/booking_record_model.h"

class TerminalProvider;

class RecordFollower : public QObject {
    Q_OBJECT

public:
    struct Recent {
        QString locator;
        QString names;        // "ZHANG/SAN LI/SI"
        QString firstSegment; // "CZ3249 20DEC PEKSHA"
        bool operator==(const Recent&) const = default;
    };
    static constexpr qsizetype recentLimit = 20;

    explicit RecordFollower(TerminalProvider* model, QObject* parent = nullptr);

    const std::optional<BookingRecordModel>& record() const { return m_record; }
    // An entry since the last display may have changed the record.
    bool isStale() const { return m_stale; }
    // Newest first.
    const QList<Recent>& recent() const { return m_recent; }

signals:
    // The record, or its stale mark, changed; `displayed`: a new display of
    // the host (or an end) replaced it.
    void recordChanged(bool displayed);
    void recentChanged();

private:
    void onCommandSent(const QString& command);
    void onOutputWritten(const QString& answer);
    void take(BookingRecordModel record);
    void remember(const BookingRecordModel& record);
    void drop();

    QPointer<TerminalProvider> m_model;
    std::optional<BookingRecordModel> m_record;
    bool m_stale = false;
    bool m_changeSent = false; // a changing entry went out since the last display
    QList<Recent> m_recent;
};
