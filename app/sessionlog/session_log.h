#pragma once

// The program's session log: entries, each with its local time stamp, go in
// order to one UTF-8 file a day, formatted and written one by one on a
// thread of the log's own, so nothing waits for the disk.

#include <QDate>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

#include "sessionlog/session_log_entry.h"

class PreferencesStore;
class QThread;
class SessionLogWriter;

class SessionLog : public QObject {
    Q_OBJECT

public:
    // Day files go to `folder`, made when the first entry is written.
    explicit SessionLog(QString folder, QObject* parent = nullptr);
    // Writes what is queued (for 2 s at most), then ends the thread.
    ~SessionLog() override;

    // QStandardPaths::AppDataLocation/logs.
    static QString defaultFolder();
    const QString& folder() const { return m_folder; }
    // The file the entries of `day` go to.
    QString filePath(const QDate& day) const;

    // Entries are written while the applied SessionLogSettings say so.
    static bool isEnabled();

    // Queues `entry`; dropped while the log is off. Returns at once: the
    // formatting and the disk are the thread's.
    void write(SessionLogEntry entry);
    // Removes day files dated more than `days` days before `today`, on the thread.
    void removeExpired(int days, const QDate& today = QDate::currentDate());
    // The program's start: applies the stored choice, removes expired files,
    // and from then on does so again once every retention interval.
    void restore(const PreferencesStore& prefs);

    // A day, unless changed (before `restore`, or while it runs).
    std::chrono::milliseconds retentionInterval() const;
    void setRetentionInterval(std::chrono::milliseconds interval);
    bool isRetentionRunning() const { return m_retention.isActive(); }

    // Finishes once everything queued before it has been done.
    QFuture<void> settled();

signals:
    // Writing failed; once, until an entry is written again.
    void writeFailed(const QString& reason);

private:
    QString m_folder;
    QThread* m_thread = nullptr;
    SessionLogWriter* m_writer = nullptr; // lives on m_thread
    QTimer m_retention;
};
