#include "screens/record/record_follower.h"

#include "providers/terminal_provider.h"
#include "record/record_display.h"

RecordFollower::RecordFollower(TerminalProvider* model, QObject* parent)
    : QObject(parent), m_model(model) {
    connect(model, &TerminalProvider::commandSent, this, &RecordFollower::onCommandSent);
    connect(model, &TerminalProvider::outputWritten, this, &RecordFollower::onOutputWritten);
    connect(model, &TerminalProvider::cleared, this, &RecordFollower::drop);
    connect(model, &TerminalProvider::sessionClosed, this, &RecordFollower::drop);
}

void RecordFollower::onCommandSent(const QString& command) {
    if (RecordDisplay::mayChangeRecord(command))
        m_changeSent = true;
}

void RecordFollower::onOutputWritten(const QString& answer) {
    if (std::optional<BookingRecordModel> shown = RecordDisplay::parse(answer)) {
        take(std::move(*shown));
        return;
    }
    if (const std::optional<QString> locator = RecordDisplay::endedLocator(answer)) {
        m_changeSent = false;
        if (!m_record)
            return;
        // The host stored what was in work: it is the record of that locator
        // now, sold seats confirmed. A mark of an earlier change stays.
        m_record->markEnded(*locator);
        remember(*m_record);
        emit recordChanged(true);
        return;
    }
    bool priced = false;
    if (const std::optional<QStringList> table = RecordDisplay::pricing(answer);
        table && m_record) {
        m_record->price = *table;
        priced = true;
    }
    // Another kind of answer leaves the record as it was; after an entry that
    // may have changed it, it is marked as not brought up to date.
    if (!m_record || (!m_changeSent && !priced))
        return;
    m_stale = m_stale || m_changeSent;
    emit recordChanged(false);
}

void RecordFollower::take(BookingRecordModel record) {
    // The price of the same record stays until a display of another one.
    if (m_record && m_record->locator == record.locator)
        record.price = m_record->price;
    m_record = std::move(record);
    m_stale = false;
    m_changeSent = false;
    if (!m_record->locator.isEmpty())
        remember(*m_record);
    emit recordChanged(true);
}

void RecordFollower::remember(const BookingRecordModel& record) {
    QStringList names;
    for (const RecordPassenger& passenger : record.passengers)
        names.append(passenger.name);
    Recent entry{record.locator, names.join(QLatin1Char(' ')), QString()};
    if (!record.segments.isEmpty()) {
        const RecordSegment& first = record.segments.first();
        entry.firstSegment = QStringLiteral("%1 %2 %3%4")
                                 .arg(first.flight, first.day, first.origin, first.destination);
    }
    QList<Recent> recent = m_recent;
    recent.removeIf([&](const Recent& seen) { return seen.locator == entry.locator; });
    recent.prepend(entry);
    if (recent.size() > recentLimit)
        recent.resize(recentLimit);
    if (recent == m_recent)
        return;
    m_recent = std::move(recent);
    emit recentChanged();
}

void RecordFollower::drop() {
    m_changeSent = false;
    const bool had = m_record.has_value() || m_stale;
    m_record.reset();
    m_stale = false;
    if (had)
        emit recordChanged(false);
    if (!m_recent.isEmpty()) {
        m_recent.clear();
        emit recentChanged();
    }
}
