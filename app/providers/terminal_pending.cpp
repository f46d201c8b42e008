/*
 * Tracks commands sent but not yet answered, each tied by a buffer mark to its prompt, so that
 * lookups by offset still find the right line after edits elsewhere move it.
 */
#include "providers/terminal_provider.h"

#include <algorithm>

QList<TerminalProvider::PendingCommand> TerminalProvider::pendingCommands() const {
    QList<PendingCommand> pending;
    pending.reserve(static_cast<qsizetype>(m_pendingCommands.size()));
    for (const Pending& entry : m_pendingCommands)
        pending.append(PendingCommand{entry.id, entry.command, entry.prompt.offset()});
    return pending;
}

bool TerminalProvider::isLinePending(qsizetype offset) const {
    return isPromptPending(m_buffer.promptBefore(offset));
}

bool TerminalProvider::isPromptPending(qsizetype promptOffset) const {
    // A negative offset means no prompt, so it never matches, not even a command that was added
    // without one.
    if (promptOffset < 0)
        return false;
    return std::any_of(
        m_pendingCommands.cbegin(), m_pendingCommands.cend(),
        [promptOffset](const Pending& pending) { return pending.prompt.offset() == promptOffset; });
}

quint64 TerminalProvider::addPendingCommand(const QString& command, qsizetype promptOffset) {
    // The mark stays on the line's ">" and goes when that character does.
    TerminalBuffer::Mark prompt;
    if (promptOffset >= 0)
        prompt = m_buffer.addMark(promptOffset, TerminalBuffer::Gravity::MoveAfter,
                                  TerminalBuffer::OnRemoval::DropWithCharacter);
    // The id is raised before it is stored, so the value returned below is this entry's own, ready
    // for removePendingCommand.
    m_pendingCommands.push_back(Pending{++m_lastPendingId, command, std::move(prompt)});
    return m_lastPendingId;
}

void TerminalProvider::removePendingCommand(quint64 id) {
    // An unknown id removes nothing.
    std::erase_if(m_pendingCommands, [id](const Pending& pending) { return pending.id == id; });
}
