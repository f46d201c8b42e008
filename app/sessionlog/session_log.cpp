#include "sessionlog/session_log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "sessionlog/session_log_settings.h"
#include "sessionlog/session_log_writer.h"

namespace {
constexpr int kStopLimitMs = 2000;
constexpr std::chrono::hours kRetentionInterval(24);
} // namespace

SessionLog::SessionLog(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_thread(new QThread),
      m_writer(new SessionLogWriter(m_folder)) {
    m_thread->setObjectName(QStringLiteral("session log"));
    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &SessionLogWriter::failed, this, &SessionLog::writeFailed);
    m_thread->start(QThread::LowPriority);

    // A program left running for weeks still keeps only the chosen days.
    m_retention.setTimerType(Qt::CoarseTimer);
    m_retention.setInterval(kRetentionInterval);
    connect(&m_retention, &QTimer::timeout, this,
            [this] { removeExpired(SessionLogSettings::applied().keepDays); });
}

SessionLog::~SessionLog() {
    // Queued behind the entries, so those are written before the thread ends.
    QMetaObject::invokeMethod(
        m_writer, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    if (m_thread->wait(QDeadlineTimer(kStopLimitMs))) {
        delete m_thread;
        return;
    }
    // A disk that hangs must not hold the program's end; the thread and its
    // writer are left to the process's exit.
    m_writer->disconnect(this);
}

QString SessionLog::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("logs"));
}

QString SessionLog::filePath(const QDate& day) const {
    return QDir(m_folder).filePath(SessionLogWriter::fileName(day));
}

bool SessionLog::isEnabled() {
    return SessionLogSettings::applied().enabled;
}

void SessionLog::write(SessionLogEntry entry) {
    if (!isEnabled())
        return;
    // Queued calls to one object from one thread run in the order they were made.
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer, entry = std::move(entry)] { writer->append(entry); },
        Qt::QueuedConnection);
}

void SessionLog::removeExpired(int days, const QDate& today) {
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer, days, today] { writer->removeExpired(days, today); },
        Qt::QueuedConnection);
}

void SessionLog::restore(const PreferencesStore& prefs) {
    SessionLogSettings::apply(SessionLogSettings::load(prefs));
    removeExpired(SessionLogSettings::applied().keepDays);
    m_retention.start();
}

std::chrono::milliseconds SessionLog::retentionInterval() const {
    return m_retention.intervalAsDuration();
}

void SessionLog::setRetentionInterval(std::chrono::milliseconds interval) {
    m_retention.setInterval(interval);
}

QFuture<void> SessionLog::settled() {
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    QMetaObject::invokeMethod(
        m_writer, [done] { done->finish(); }, Qt::QueuedConnection);
    return future;
}
