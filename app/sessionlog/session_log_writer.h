#pragma once

#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>

// The session log's disk side, living on the log's own thread: appends each
// entry to its day's file and flushes it, and removes expired day files.
class SessionLogWriter : public QObject {
    Q_OBJECT

public:
    explicit SessionLogWriter(QString folder);

    // The file of `day`: <folder>/YYYY-MM-DD.log.
    static QString fileName(const QDate& day);

    // Appends `text` (one entry, lines ended by line feeds) to the file of
    // `day` and flushes it.
    void append(const QDate& day, const QByteArray& text);
    // Removes the day files dated more than `days` days before `today`.
    void removeExpired(int days, const QDate& today);

signals:
    // An entry could not be written; once, until one is written again.
    void failed(const QString& reason);
    void recovered();

private:
    bool openFor(const QDate& day);
    void fail(const QString& reason);

    QString m_folder;
    QFile m_file;
    QDate m_day;
    bool m_failing = false;
};
