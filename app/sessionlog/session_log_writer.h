#pragma once

#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>

struct SessionLogEntry;

// The session log's disk side, living on the log's own thread: formats each
// entry, appends it to its day's file in one write, and removes expired day
// files. The folder is kept to its owner (0700), the files too (0600).
class SessionLogWriter : public QObject {
    Q_OBJECT

public:
    explicit SessionLogWriter(QString folder);

    // The file of `day`: <folder>/YYYY-MM-DD.log.
    static QString fileName(const QDate& day);

    // Formats `entry` and appends it to the file of its day. After a write
    // that failed part way, the next entry starts on a line of its own.
    void append(const SessionLogEntry& entry);
    // Removes the day files dated more than `days` days before `today`: only
    // regular files named as the log names them, never a link or a folder.
    void removeExpired(int days, const QDate& today);

signals:
    // An entry could not be written, with the system's reason; once, until
    // one is written again.
    void failed(const QString& reason);
    void recovered();

private:
    bool openFor(const QDate& day);
    bool makeFolder();
    bool writeAll(const QByteArray& bytes);
    void fail(const QString& reason);

    QString m_folder;
    QFile m_file;
    QDate m_day;
    bool m_lineOpen = false; // the open file does not end with a line feed
    bool m_failing = false;
};
