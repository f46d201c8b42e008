#include "session/assistant_turn.h"

bool AssistantTurn::isPlacedLine(qsizetype offset) const {
    return m_placedPrompt.isValid() && m_buffer.promptBefore(offset) == m_placedPrompt.offset();
}

void AssistantTurn::propose(const QStringList& commands) {
    // Makes earlier numbers stale: if 3 was handed out and this makes it 4, placeNext(3) does
    // nothing.
    ++m_answer;
    m_waiting = commands;
    m_placedPrompt.reset();
    placeNext();
}

quint64 AssistantTurn::takePlacedLine(qsizetype prompt) {
    // 0 tells the caller that this prompt does not carry the placed command.
    if (!m_placedPrompt.isValid() || m_placedPrompt.offset() != prompt)
        return 0;
    m_placedPrompt.reset();
    return m_answer;
}

void AssistantTurn::placeNext(quint64 answer) {
    if (answer == m_answer)
        placeNext();
}

void AssistantTurn::placeNext() {
    // Enter sends nothing from a blank line, so a blank proposal would hold
    // back the rest for good.
    while (!m_waiting.isEmpty() && m_waiting.first().trimmed().isEmpty())
        m_waiting.removeFirst();
    if (m_waiting.isEmpty())
        return;
    const qsizetype at = m_buffer.readyEmptyPrompt();
    m_placed = m_waiting.takeFirst();
    m_buffer.replace(at, 0, m_placed);
    m_placedPrompt =
        m_buffer.addMark(at - TerminalBuffer::prompt.size(), TerminalBuffer::Gravity::MoveAfter,
                         TerminalBuffer::OnRemoval::DropWithCharacter);
}

bool AssistantTurn::drop() {
    if (m_waiting.isEmpty() && !m_placedPrompt.isValid())
        return false;
    m_waiting.clear();
    if (m_placedPrompt.isValid()) {
        const qsizetype start = m_placedPrompt.offset() + TerminalBuffer::prompt.size();
        const qsizetype end = start + m_placed.size();
        // Removes the text only if it is unedited and fills the line. For "ls" at 10, position 12
        // must be the end or a newline; "ls -l" stays.
        const bool asPlaced =
            QStringView(m_buffer.text()).mid(start, m_placed.size()) == m_placed &&
            (end == m_buffer.size() || m_buffer.text().at(end) == u'\n');
        // The cursor, a mark, stays on its characters or collapses to the line.
        if (asPlaced)
            m_buffer.replace(start, m_placed.size(), {});
        m_placedPrompt.reset();
    }
    m_placed.clear();
    return true;
}
