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
} // namespace

SessionLog::SessionLog(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_thread(new QThread),
      m_writer(new SessionLogWriter(m_folder)) {
    m_thread->setObjectName(QStringLiteral("session log"));
    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &SessionLogWriter::failed, this, &SessionLog::writeFailed);
    m_thread->start(QThread::LowPriority);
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

QString SessionLog::format(const QDateTime& when, const QString& entry) {
    QString text = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs);
    QString body = entry;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = body.split(QLatin1Char('\n'));
    text += QLatin1Char(' ') + lines.first() + QLatin1Char('\n');
    // Further lines are indented, so every line that starts in the first
    // column starts an entry.
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += QStringLiteral("    ") + lines.at(i) + QLatin1Char('\n');
    return text;
}

void SessionLog::write(const QDateTime& when, const QString& entry) {
    if (!isEnabled())
        return;
    // Queued calls to one object from one thread run in the order they were made.
    QMetaObject::invokeMethod(
        m_writer,
        [writer = m_writer, day = when.date(), text = format(when, entry).toUtf8()] {
            writer->append(day, text);
        },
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
}

QFuture<void> SessionLog::settled() {
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    QMetaObject::invokeMethod(
        m_writer, [done] { done->finish(); }, Qt::QueuedConnection);
    return future;
}
