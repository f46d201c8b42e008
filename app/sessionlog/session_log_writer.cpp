#include "sessionlog/session_log_writer.h"

#include <QDir>
#include <QRegularExpression>

SessionLogWriter::SessionLogWriter(QString folder) : m_folder(std::move(folder)) {}

QString SessionLogWriter::fileName(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

bool SessionLogWriter::openFor(const QDate& day) {
    if (m_file.isOpen() && m_day == day)
        return true;
    m_file.close();
    // Made again whenever a file is opened: the folder may have been removed meanwhile.
    if (!QDir().mkpath(m_folder)) {
        fail(tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(m_folder)));
        return false;
    }
    m_file.setFileName(QDir(m_folder).filePath(fileName(day)));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(m_file.errorString());
        return false;
    }
    m_day = day;
    return true;
}

void SessionLogWriter::append(const QDate& day, const QByteArray& text) {
    if (!openFor(day))
        return;
    // Flushed at once, so a crash loses at most the entry being written.
    if (m_file.write(text) != text.size() || !m_file.flush()) {
        const QString reason = m_file.errorString();
        // Opened afresh for the next entry, which may find room again.
        m_file.close();
        fail(reason);
        return;
    }
    if (m_failing) {
        m_failing = false;
        emit recovered();
    }
}

void SessionLogWriter::fail(const QString& reason) {
    if (m_failing)
        return;
    m_failing = true;
    emit failed(reason);
}

void SessionLogWriter::removeExpired(int days, const QDate& today) {
    static const QRegularExpression dayFile(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}\\.log$"));
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        if (!dayFile.match(name).hasMatch())
            continue; // not one of ours
        const QDate day = QDate::fromString(name.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day.daysTo(today) > days)
            QFile::remove(folder.filePath(name));
    }
}
