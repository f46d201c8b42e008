#pragma once

// Shared pieces of the fuzz targets: the Qt application they run in, input
// slicing, and a hard stop when an invariant breaks.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// The one application object; created on first use, on the calling thread.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// An invariant that must hold for every input; a break is a finding.
inline void require(bool holds, const char* what, const QString& detail = QString()) {
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail.left(300)));
    std::abort();
}

// Reads the input front to back: single bytes and pieces.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                          static_cast<qsizetype>(size))) {}

    bool atEnd() const { return m_at >= m_bytes.size(); }
    std::uint8_t byte() { return atEnd() ? 0 : static_cast<std::uint8_t>(m_bytes[m_at++]); }
    // The bytes up to the next `separator` (dropped) or the end.
    QByteArray until(char separator) {
        const qsizetype end = m_bytes.indexOf(separator, m_at);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        QByteArray piece = m_bytes.sliced(m_at, stop - m_at);
        m_at = end < 0 ? stop : stop + 1;
        return piece;
    }
    QByteArray take(qsizetype count) {
        const qsizetype length = std::min(count, m_bytes.size() - m_at);
        QByteArray piece = m_bytes.sliced(m_at, length);
        m_at += length;
        return piece;
    }
    QByteArray remaining() { return take(m_bytes.size() - m_at); }

    // Text of any UTF-16 code units, lone surrogates included.
    static QString utf16(const QByteArray& bytes) {
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

} // namespace fuzzing
