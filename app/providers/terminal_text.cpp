/*
 * Reshapes terminal text, commands and host input with plain string work, keeping no state between
 * calls. An answer enters through answerAsShown, which looks at the command's first token to
 * choose between cutting the text into pieces and only unifying its line breaks; both routes leave
 * line feeds as the sole breaks. Host input and failure messages go through helpers of their own
 * that share nothing with that path.
 */
#include "providers/terminal_text.h"

#include <QUrl>
#include <algorithm>

namespace terminal_text {

namespace {
constexpr qsizetype kWrapWidth = 80;
} // namespace

QString normalizeLineBreaks(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    // Pairs go first: were lone carriage returns replaced before them, each CR LF would turn into
    // two line feeds.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString wrapAt80(const QString& text) {
    const QString normalized = normalizeLineBreaks(text);
    const qsizetype size = normalized.size();
    QString result;
    // An upper bound, with at most one added break per 80 units: 200 units reserve 202.
    result.reserve(size + size / kWrapWidth);
    qsizetype lineStart = 0;
    while (true) {
        qsizetype lineEnd = normalized.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = size;
        // A hard cut by code units: the host's columns are fixed-width fields.
        for (qsizetype piece = lineStart; piece < lineEnd; piece += kWrapWidth) {
            // Breaks go only between pieces, so 80 units stay whole and 170 become 80, 80 and 10.
            // An empty line skips this loop.
            if (piece > lineStart)
                result += QLatin1Char('\n');
            result += QStringView(normalized).mid(piece, std::min(kWrapWidth, lineEnd - piece));
        }
        // Holds only when no further feed was found. Text ending in a feed therefore takes one
        // more turn with an empty line and keeps that feed.
        if (lineEnd == size)
            break;
        result += QLatin1Char('\n');
        lineStart = lineEnd + 1;
    }
    return result;
}

QString primaryCommandToken(const QString& command) {
    QString token = command.trimmed();
    if (token.isEmpty())
        return {};
    const qsizetype slash = token.indexOf(QLatin1Char('/'));
    // The slash is cut before the first blank is sought, so "avx/1 b" gives "AVX" and "/b" gives
    // an empty token.
    if (slash >= 0)
        token = token.left(slash).trimmed();
    qsizetype end = 0;
    while (end < token.size() && !token.at(end).isSpace())
        ++end;
    return token.left(end).toUpper();
}

bool shouldApplyAvColumnWrap(const QString& command) {
    return primaryCommandToken(command).startsWith(QLatin1String("AV"));
}

QString answerAsShown(const QString& text, const QString& command) {
    return shouldApplyAvColumnWrap(command) ? wrapAt80(text) : normalizeLineBreaks(text);
}

QString normalizeHost(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Only the exact lower-case schemes are read as addresses; anything else is
    // taken literally so a typed host:port survives.
    if (trimmed.startsWith(QLatin1String("http://")) ||
        trimmed.startsWith(QLatin1String("https://"))) {
        const QUrl url(trimmed);
        // host() drops a port and path, while the literal route below cuts only at the slash:
        // "name:23/x" gives "name:23".
        if (url.isValid() && !url.host().isEmpty())
            return url.host();
    }
    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        return trimmed.left(slash);
    return trimmed;
}

QString messageOr(const std::optional<QString>& message, const QString& fallback) {
    return message && !message->isEmpty() ? *message : fallback;
}

} // namespace terminal_text
