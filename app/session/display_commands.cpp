#include "session/display_commands.h"

#include <QString>
#include <array>

namespace {

// Display words that take arguments (a city pair, a date, a locator).
constexpr std::array kWithArguments{QLatin1StringView("AV"), QLatin1StringView("AVH"),
                                    QLatin1StringView("QTE"), QLatin1StringView("RT")};
// Display words that show something only on their own: the work area, the
// pages of the last display, the queue counts.
constexpr std::array kAlone{QLatin1StringView("DA"), QLatin1StringView("PN"),
                            QLatin1StringView("PB"), QLatin1StringView("MD"),
                            QLatin1StringView("QT")};
// Glued forms: "AVPEKSHA" (a city pair), "RTB8LXX8" (a locator).
constexpr qsizetype kGluedLength = 6;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c) {
    return isBlank(c) || c == u'/' || c == u':';
}

// Only what display entries are made of; a host reads ASCII case-blind, so
// no other letter may turn into one of its words.
bool isPlain(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || isSeparator(c) || c == u'.' || c == u'+' ||
           c == u'-';
}

QString asciiUpper(QStringView text) {
    QString upper;
    upper.reserve(text.size());
    for (const QChar c : text)
        upper.append(c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c);
    return upper;
}

template <std::size_t N>
bool isOneOf(const QString& word, const std::array<QLatin1StringView, N>& words) {
    for (const QLatin1StringView known : words) {
        if (word == known)
            return true;
    }
    return false;
}

bool allOf(QStringView text, bool (*test)(QChar)) {
    for (const QChar c : text) {
        if (!test(c))
            return false;
    }
    return true;
}

bool isGlued(const QString& word, QLatin1StringView prefix, bool (*test)(QChar)) {
    return word.size() == prefix.size() + kGluedLength && word.startsWith(prefix) &&
           allOf(QStringView(word).mid(prefix.size()), test);
}

bool isAsciiAlphanumeric(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c);
}

} // namespace

bool DisplayCommands::isDisplayOnly(QStringView command) {
    qsizetype start = 0;
    qsizetype end = command.size();
    while (start < end && isBlank(command.at(start)))
        ++start;
    while (end > start && isBlank(command.at(end - 1)))
        --end;
    const QStringView entry = command.mid(start, end - start);
    if (entry.isEmpty() || !allOf(entry, isPlain))
        return false;

    qsizetype wordEnd = 0;
    while (wordEnd < entry.size() && !isSeparator(entry.at(wordEnd)))
        ++wordEnd;
    const QString word = asciiUpper(entry.first(wordEnd));
    const bool alone = wordEnd == entry.size();

    if (isOneOf(word, kWithArguments))
        return true;
    if (alone && isOneOf(word, kAlone))
        return true;
    if (isGlued(word, QLatin1StringView("AV"), isAsciiLetter))
        return true;
    return alone && isGlued(word, QLatin1StringView("RT"), isAsciiAlphanumeric);
}
