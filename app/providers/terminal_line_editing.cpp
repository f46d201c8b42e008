#include "providers/terminal_provider.h"

#include <algorithm>
#include <utility>

namespace {

// How far past the limit a waiting command's line holds the cut.
constexpr qsizetype kPendingHoldFactor = 2;

// The limit never cuts the line the operator is on. A line whose command still
// waits for its answer is kept too, while the text stays within twice the
// limit: past that a flood under a slow command would grow without bound, so
// the cut goes on above the cursor and the waiting line may go (its answer
// then lands at the cursor, as every answer does).
qsizetype scrollbackFloor(const TerminalBuffer& buffer,
                          const QList<TerminalProvider::PendingCommand>& pending) {
    qsizetype floor = buffer.lineAround(buffer.cursor()).start;
    if (buffer.isOverLimit(kPendingHoldFactor))
        return floor;
    for (const TerminalProvider::PendingCommand& command : pending) {
        if (command.promptOffset >= 0)
            floor = std::min(floor, command.promptOffset);
    }
    return floor;
}

} // namespace

// Whole characters are the buffer's rule: every cursor set lands on a
// boundary, and typing, Backspace and Delete take whole characters. For plain
// text a character is one code unit, as it always was.

std::optional<QString> TerminalProvider::takePendingWarning() {
    if (m_pendingWarning)
        return std::exchange(m_pendingWarning, std::nullopt);
    // The desk's notices are shown once, by the first screen that looks.
    return m_desk->takePendingWarning();
}

void TerminalProvider::insertAtCursor(const QString& text) {
    const qsizetype cursor = m_buffer.cursor();
    qsizetype replaced = 0;
    if (!m_insertMode) {
        // As many whole characters as are typed; never a line feed, so typing
        // never joins lines.
        replaced =
            m_buffer.charactersForward(cursor, TerminalBuffer::characterCount(text)) - cursor;
    }
    // The cursor follows behind the new text.
    m_buffer.replace(cursor, replaced, text);
    notify();
}

void TerminalProvider::newlineAtCursor() {
    insertAtCursor(QStringLiteral("\n"));
}

void TerminalProvider::backspace() {
    const qsizetype cursor = m_buffer.cursor();
    // A prompt is protected when the cursor sits right behind it, the one that
    // opens the text included.
    if (cursor == 0 || m_buffer.isRightBehindPrompt(cursor))
        return;
    const qsizetype previous = m_buffer.graphemesAround(cursor).previous;
    m_buffer.replace(previous, cursor - previous, {});
    notify();
}

void TerminalProvider::deleteAtCursor() {
    const qsizetype cursor = m_buffer.cursor();
    if (cursor >= m_buffer.size())
        return;
    m_buffer.replace(cursor, m_buffer.graphemesAround(cursor).next - cursor, {});
    notify();
}

void TerminalProvider::moveCursor(qsizetype delta) {
    const qsizetype length = m_buffer.size();
    const qsizetype cursor = m_buffer.cursor();
    qsizetype target = cursor;
    // Compared against the room on each side instead of negated or added, so
    // no delta can overflow, the most negative one included.
    if (delta > 0)
        target = delta >= length - cursor ? length : cursor + delta;
    else if (delta < 0)
        target = delta <= -cursor ? 0 : cursor + delta;
    // Inside a character, a move to the right goes on to its end.
    if (delta > 0) {
        const TerminalBuffer::Graphemes around = m_buffer.graphemesAround(target);
        if (around.atOrBefore != target)
            target = around.next;
    }
    m_buffer.setCursor(target);
    notify();
}

void TerminalProvider::moveCursorVertical(qsizetype delta) {
    const qsizetype cursor = m_buffer.cursor();
    const TerminalBuffer::Line current = m_buffer.lineAround(cursor);
    const qsizetype column = cursor - current.start;

    // Walk line by line from the cursor's line: the cost follows |delta|, not
    // the size of the text, and the walk stops at the first or last line.
    TerminalBuffer::Line target = current;
    qsizetype moved = 0;
    if (delta > 0) {
        while (moved < delta && target.end < m_buffer.size()) {
            target = m_buffer.lineAround(target.end + 1);
            ++moved;
        }
    } else {
        // Counted down towards delta: negating the most negative delta overflows.
        while (-moved > delta && target.start > 0) {
            target = m_buffer.lineAround(target.start - 1);
            ++moved;
        }
    }
    if (moved == 0)
        return;
    // A column may fall inside a character; the cursor goes to its start.
    m_buffer.setCursor(target.start + std::min(column, target.end - target.start));
    notify();
}

void TerminalProvider::moveCursorToLineStart() {
    m_buffer.setCursor(m_buffer.lineAround(m_buffer.cursor()).start);
    notify();
}

void TerminalProvider::moveCursorToLineEnd() {
    m_buffer.setCursor(m_buffer.lineAround(m_buffer.cursor()).end);
    notify();
}

void TerminalProvider::setCursorOffset(qsizetype offset) {
    m_buffer.setCursor(offset);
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

void TerminalProvider::placeEntry(const QString& entry) {
    const qsizetype at = m_buffer.readyEmptyPrompt();
    m_buffer.replace(at, 0, entry);
    m_buffer.setCursor(at + entry.size());
    bumpScrollToCursor();
    notify();
}

void TerminalProvider::clearTerminal() {
    m_buffer.replace(0, m_buffer.size(), QString(TerminalBuffer::prompt));
    m_buffer.setCursor(TerminalBuffer::prompt.size());
    ++m_terminalClearNonce;
    emit cleared();
    notify();
}

void TerminalProvider::notify() {
    // Past the scrollback limit the oldest lines go before any view lays the
    // new text out; the one notification covers both.
    if (m_buffer.isOverLimit()) {
        const quint64 droppedBefore = m_buffer.droppedLines();
        m_buffer.dropOldLines(scrollbackFloor(m_buffer, m_gateway->inFlight()));
        if (droppedBefore == 0 && m_buffer.droppedLines() > 0 && !m_pendingWarning)
            m_pendingWarning = tr("较早的输出已移出回滚区");
    }
    emit changed();
}
