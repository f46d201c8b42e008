#pragma once

// The program's session log: entries, each with its local time stamp, go in
// order to one UTF-8 file a day, written and flushed one by one on a thread
// of the log's own, so nothing waits for the disk.

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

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

    // Queues `entry` stamped with `when`; dropped while the log is off.
    // Returns at once: the disk is the thread's.
    void write(const QDateTime& when, const QString& entry);
    // Removes day files dated more than `days` days before `today`, on the thread.
    void removeExpired(int days, const QDate& today = QDate::currentDate());
    // The program's start: applies the stored choice and removes expired files.
    void restore(const PreferencesStore& prefs);

    // Finishes once everything queued before it has been done.
    QFuture<void> settled();

    // How an entry stands in its file: the time stamp, the entry's first
    // line, and its further lines indented; ends with a line feed.
    static QString format(const QDateTime& when, const QString& entry);

signals:
    // Writing failed; once, until an entry is written again.
    void writeFailed(const QString& reason);

private:
    QString m_folder;
    QThread* m_thread = nullptr;
    SessionLogWriter* m_writer = nullptr; // lives on m_thread
};
