#pragma once

#include <QDateTime>
#include <QString>

// One event for the session log, as the UI thread hands it over: its parts
// raw, the text already capped (a bounded copy at most, so a flood queued
// behind a slow disk holds no more than the cap per entry). Everything else,
// the escaping and the layout, is `format`, which runs on the log's thread.
struct SessionLogEntry {
    // The most of an entry's text that is written (UTF-16 code units).
    static constexpr qsizetype textLimit = 64 * 1024;

    // Keeps the first `textLimit` code units of `text` (never half a
    // surrogate pair) and counts the rest in `omitted`.
    SessionLogEntry(QDateTime when, QString area, QString account, QString kind,
                    const QString& text);

    QDateTime when;
    QString area;
    QString account;
    QString kind;
    QString text;
    qsizetype omitted = 0;

    // How the entry stands in its file, ending with a line feed:
    //   <local time with UTC offset> [area|account] KIND first line
    //       further lines, indented, so only an entry starts in the first column
    // Controls, separators, direction marks and lone surrogates are written
    // as \uXXXX, in the labels and the text; a run of empty lines is one line
    // "[n empty lines]"; a cut text ends with "[n more characters]".
    QString format() const;
};
