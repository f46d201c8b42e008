#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

#include <algorithm>

bool TerminalProvider::isLinePending(qsizetype offset) const {
    return isPromptPending(terminal_text::promptBefore(m_terminalContent, offset));
}

bool TerminalProvider::isPromptPending(qsizetype promptOffset) const {
    if (promptOffset < 0)
        return false;
    return std::any_of(m_pendingCommands.cbegin(), m_pendingCommands.cend(),
                       [promptOffset](const PendingCommand& pending) {
                           return pending.promptOffset == promptOffset;
                       });
}

quint64 TerminalProvider::addPendingCommand(const QString& command, qsizetype promptOffset) {
    m_pendingCommands.append(PendingCommand{++m_lastPendingId, command, promptOffset});
    return m_lastPendingId;
}

void TerminalProvider::removePendingCommand(quint64 id) {
    m_pendingCommands.removeIf([id](const PendingCommand& pending) { return pending.id == id; });
}

void TerminalProvider::movePendingPrompts(qsizetype position, qsizetype removed,
                                          qsizetype inserted) {
    for (PendingCommand& pending : m_pendingCommands)
        terminal_text::followEdit(pending.promptOffset, position, removed, inserted);
}
