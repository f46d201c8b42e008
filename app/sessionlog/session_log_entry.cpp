#include "sessionlog/session_log_entry.h"

namespace {

const QString kIndent = QStringLiteral("    ");

// Characters that could move, hide, reorder or forge what a reader of the
// file sees: C0 and C1 controls, DEL, the line and paragraph separators and
// the bidirectional controls. Line feeds and carriage returns of a text are
// taken apart into lines before this is asked.
bool isUnsafe(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C ||
           c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendCode(QString& out, char16_t c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += QStringLiteral("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(digits[(c >> shift) & 0xF]);
}

// Appends `text` with every unsafe character and lone surrogate as \uXXXX;
// safe stretches go in whole.
void appendEscaped(QString& out, QStringView text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (!isUnsafe(c) && !QChar::isSurrogate(c))
            continue;
        out += text.mid(start, i - start);
        appendCode(out, c);
        start = i + 1;
    }
    out += text.mid(start);
}

void appendEmptyRun(QString& out, qsizetype run) {
    if (run == 0)
        return;
    out += kIndent;
    if (run > 1)
        out += QStringLiteral("[%1 empty lines]").arg(run);
    out += QLatin1Char('\n');
}

} // namespace

SessionLogEntry::SessionLogEntry(QDateTime when, QString area, QString account, QString kind,
                                 const QString& text)
    : when(std::move(when)), area(std::move(area)), account(std::move(account)),
      kind(std::move(kind)) {
    if (text.size() <= textLimit) {
        this->text = text; // shared, not copied
        return;
    }
    qsizetype kept = textLimit;
    if (text.at(kept - 1).isHighSurrogate() && text.at(kept).isLowSurrogate())
        --kept;
    this->text = text.left(kept);
    omitted = text.size() - kept;
}

QString SessionLogEntry::format() const {
    QString out;
    out.reserve(text.size() + area.size() + account.size() + 64);
    out += when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs);
    out += QStringLiteral(" [");
    // Labels stay on the entry's first line: their line breaks are escaped too.
    appendEscaped(out, area);
    out += QLatin1Char('|');
    appendEscaped(out, account);
    out += QStringLiteral("] ");
    appendEscaped(out, kind);
    out += QLatin1Char(' ');

    // CR LF, CR and LF each end a line; the first line follows the labels.
    const QStringView body(text);
    qsizetype start = 0;
    qsizetype emptyRun = 0;
    bool first = true;
    while (start <= body.size()) {
        qsizetype end = start;
        while (end < body.size() && body.at(end) != QLatin1Char('\n') &&
               body.at(end) != QLatin1Char('\r'))
            ++end;
        const QStringView line = body.mid(start, end - start);
        if (first) {
            appendEscaped(out, line);
            out += QLatin1Char('\n');
            first = false;
        } else if (line.isEmpty()) {
            ++emptyRun;
        } else {
            appendEmptyRun(out, emptyRun);
            emptyRun = 0;
            out += kIndent;
            appendEscaped(out, line);
            out += QLatin1Char('\n');
        }
        if (end == body.size())
            break;
        start = end + (body.mid(end).startsWith(u"\r\n") ? 2 : 1);
    }
    appendEmptyRun(out, emptyRun);
    if (omitted > 0)
        out += kIndent + QStringLiteral("[%1 more characters]").arg(omitted) + QLatin1Char('\n');
    return out;
}
