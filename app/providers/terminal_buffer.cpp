#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

#include <utility>

namespace {
// Enough for a view to catch up after a burst of edits between two repaints;
// a view that falls further behind rebuilds its line index once.
constexpr std::size_t kEditJournalCap = 512;
constexpr QLatin1String kPrompt("> ");

// The first offset of the line holding `offset`. Qt's lastIndexOf treats a
// negative start as "from the end", so offset 0 is answered here.
qsizetype lineStartBefore(const QString& text, qsizetype offset) {
    if (offset <= 0)
        return 0;
    return text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1;
}

// The offset of the line feed ending the line that starts at or holds `offset`,
// or the length of the text on the last line.
qsizetype lineEndFrom(const QString& text, qsizetype offset) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), offset);
    return end < 0 ? text.size() : end;
}

qsizetype clampOffset(qsizetype offset, qsizetype length) {
    return std::clamp<qsizetype>(offset, 0, length);
}
} // namespace

std::optional<QList<TerminalProvider::TextEdit>>
TerminalProvider::editsSince(quint64 revision) const {
    if (revision > m_textRevision)
        return std::nullopt;
    const quint64 missing = m_textRevision - revision;
    if (missing > m_editJournal.size())
        return std::nullopt;
    QList<TextEdit> edits;
    edits.reserve(static_cast<qsizetype>(missing));
    for (auto it = m_editJournal.end() - static_cast<std::ptrdiff_t>(missing);
         it != m_editJournal.end(); ++it)
        edits.append(*it);
    return edits;
}

std::optional<QString> TerminalProvider::takePendingWarning() {
    return std::exchange(m_pendingWarning, std::nullopt);
}

void TerminalProvider::insertAtCursor(const QString& text) {
    qsizetype replaced = 0;
    if (!m_insertMode) {
        // Overwrite stops in front of a line feed: typing never joins lines.
        const qsizetype limit = m_terminalContent.size();
        while (replaced < text.size() && m_cursorOffset + replaced < limit &&
               m_terminalContent.at(m_cursorOffset + replaced) != QLatin1Char('\n'))
            ++replaced;
    }
    replaceText(m_cursorOffset, replaced, text);
    m_cursorOffset += text.size();
    notify();
}

void TerminalProvider::newlineAtCursor() {
    insertAtCursor(QStringLiteral("\n"));
}

void TerminalProvider::backspace() {
    if (m_cursorOffset == 0)
        return;
    // A prompt is protected when the cursor sits right behind it, the one that
    // opens the text included.
    const qsizetype promptStart = m_cursorOffset - kPrompt.size();
    if (promptStart >= 0 &&
        QStringView(m_terminalContent).mid(promptStart, kPrompt.size()) == kPrompt &&
        (promptStart == 0 || m_terminalContent.at(promptStart - 1) == QLatin1Char('\n')))
        return;
    replaceText(m_cursorOffset - 1, 1, {});
    --m_cursorOffset;
    notify();
}

void TerminalProvider::deleteAtCursor() {
    if (m_cursorOffset >= m_terminalContent.size())
        return;
    replaceText(m_cursorOffset, 1, {});
    notify();
}

void TerminalProvider::moveCursor(qsizetype delta) {
    const qsizetype length = m_terminalContent.size();
    // Compared against the room on each side instead of negated or added, so
    // no delta can overflow, the most negative one included.
    if (delta > 0)
        m_cursorOffset = delta >= length - m_cursorOffset ? length : m_cursorOffset + delta;
    else if (delta < 0)
        m_cursorOffset = delta <= -m_cursorOffset ? 0 : m_cursorOffset + delta;
    notify();
}

void TerminalProvider::moveCursorVertical(qsizetype delta) {
    const QString& text = m_terminalContent;
    const qsizetype currentStart = lineStartBefore(text, m_cursorOffset);
    const qsizetype column = m_cursorOffset - currentStart;

    // Walk line by line from the cursor's line: the cost follows |delta|, not
    // the size of the text, and the walk stops at the first or last line.
    qsizetype targetStart = currentStart;
    qsizetype moved = 0;
    if (delta > 0) {
        while (moved < delta) {
            const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), targetStart);
            if (lineFeed < 0)
                break;
            targetStart = lineFeed + 1;
            ++moved;
        }
    } else {
        // Counted down towards delta: negating the most negative delta overflows.
        while (-moved > delta && targetStart > 0) {
            targetStart = lineStartBefore(text, targetStart - 1);
            ++moved;
        }
    }
    if (moved == 0)
        return;

    const qsizetype targetLength = lineEndFrom(text, targetStart) - targetStart;
    m_cursorOffset = clampOffset(targetStart + std::min(column, targetLength), text.size());
    notify();
}

void TerminalProvider::moveCursorToLineStart() {
    m_cursorOffset = lineStartBefore(m_terminalContent, m_cursorOffset);
    notify();
}

void TerminalProvider::moveCursorToLineEnd() {
    m_cursorOffset = lineEndFrom(m_terminalContent, m_cursorOffset);
    notify();
}

void TerminalProvider::setCursorOffset(qsizetype offset) {
    m_cursorOffset = clampOffset(offset, m_terminalContent.size());
    notify();
}

void TerminalProvider::insertPrompt() {
    appendPrompt();
    notify();
}

void TerminalProvider::toggleInsertMode() {
    m_insertMode = !m_insertMode;
    notify();
}

void TerminalProvider::clearTerminal() {
    replaceText(0, m_terminalContent.size(), kPrompt);
    m_cursorOffset = kPrompt.size();
    ++m_terminalClearNonce;
    notify();
}

void TerminalProvider::replaceText(qsizetype position, qsizetype removed, const QString& inserted) {
    if (removed == 0 && inserted.isEmpty())
        return;
    // Edited in place on the member: a second reference to the text here
    // would turn this edit into a copy of the whole screen.
    m_terminalContent.replace(position, removed, inserted);
    movePendingPrompts(position, removed, inserted.size());
    terminal_text::followEdit(m_proposalPrompt, position, removed, inserted.size());
    ++m_textRevision;
    m_editJournal.push_back(TextEdit{position, removed, inserted.size()});
    if (m_editJournal.size() > kEditJournalCap)
        m_editJournal.pop_front();
}

void TerminalProvider::notify() {
    emit changed();
}
