#include "sessionlog/session_log_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#include "sessionlog/session_log_entry.h"

namespace {

constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto kFolderMode = std::filesystem::perms::owner_all;

// False when the regular file at `path` ends in the middle of a line (a write
// cut short, here or by a crash). Anything else can be appended to as it is.
bool endsWithLineFeed(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    char last = '\n';
    return !file.seek(file.size() - 1) || !file.getChar(&last) || last == '\n';
}

} // namespace

SessionLogWriter::SessionLogWriter(QString folder) : m_folder(std::move(folder)) {}

QString SessionLogWriter::fileName(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

bool SessionLogWriter::makeFolder() {
    // Made again whenever a file is opened (it may have been removed meanwhile),
    // and kept to its owner whatever the umask or an older version made it.
    const std::filesystem::path path = QDir(m_folder).filesystemAbsolutePath();
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) {
        const auto mode = std::filesystem::status(path, error).permissions();
        if (!error && (mode & std::filesystem::perms::mask) != kFolderMode)
            std::filesystem::permissions(path, kFolderMode, error);
    }
    if (error) {
        fail(tr("无法创建文件夹 %1：%2")
                 .arg(QDir::toNativeSeparators(m_folder),
                      QString::fromLocal8Bit(error.message().c_str())));
        return false;
    }
    return true;
}

bool SessionLogWriter::openFor(const QDate& day) {
    if (m_file.isOpen() && m_day == day)
        return true;
    m_file.close();
    if (!makeFolder())
        return false;
    const QString path = QDir(m_folder).filePath(fileName(day));
    m_file.setFileName(path);
    // Unbuffered: an entry goes out in one write, whose failure is seen with
    // its cause, and is never split by Qt's buffer into several appends.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kFileMode)) {
        fail(m_file.errorString());
        return false;
    }
    // Only a regular file is ours to correct; a link to a device is left alone.
    if (QFileInfo(path).isFile() && m_file.permissions() != kFileMode &&
        !m_file.setPermissions(kFileMode)) {
        fail(m_file.errorString());
        m_file.close();
        return false;
    }
    m_lineOpen = !endsWithLineFeed(path);
    m_day = day;
    return true;
}

bool SessionLogWriter::writeAll(const QByteArray& bytes) {
    // A short write is followed by another, whose failure carries the errno.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

void SessionLogWriter::append(const SessionLogEntry& entry) {
    if (!openFor(entry.when.date()))
        return;
    QByteArray bytes = entry.format().toUtf8();
    if (m_lineOpen)
        bytes.prepend('\n');
    if (!writeAll(bytes)) {
        const QString reason = m_file.errorString();
        // Opened afresh for the next entry, which may find room again and
        // checks then how the file ends.
        m_file.close();
        fail(reason);
        return;
    }
    m_lineOpen = false;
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
    const QFileInfoList found =
        folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : found) {
        if (info.isSymLink() || !info.isFile() || !dayFile.match(info.fileName()).hasMatch())
            continue; // not one of ours
        const QDate day = QDate::fromString(info.fileName().left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day.daysTo(today) > days)
            QFile::remove(info.filePath());
    }
}
