#include "providers/terminal_provider.h"

bool TerminalProvider::isProposalLine(qsizetype offset) const {
    return m_proposalPrompt.isValid() && m_buffer.promptBefore(offset) == m_proposalPrompt.offset();
}

void TerminalProvider::proposeCommands(const QStringList& commands) {
    // A newer answer replaces what an older one still proposed.
    m_proposedCommands = commands;
    m_proposalPrompt.reset();
    placeNextProposal();
}

void TerminalProvider::placeNextProposal() {
    if (m_proposedCommands.isEmpty())
        return;
    // On the empty prompt line the cursor stands on, or on a fresh one at the end.
    const qsizetype cursor = m_buffer.cursor();
    const bool onEmptyPrompt =
        m_buffer.isRightBehindPrompt(cursor) && m_buffer.lineAround(cursor).end == cursor;
    if (!onEmptyPrompt)
        appendPrompt();
    const qsizetype at = m_buffer.cursor();
    m_placedProposal = m_proposedCommands.takeFirst();
    m_buffer.replace(at, 0, m_placedProposal);
    m_proposalPrompt =
        m_buffer.addMark(at - TerminalBuffer::prompt.size(), TerminalBuffer::Gravity::MoveAfter,
                         TerminalBuffer::OnRemoval::DropWithCharacter);
}

bool TerminalProvider::takeProposalLine(qsizetype promptOffset) {
    if (!m_proposalPrompt.isValid() || m_proposalPrompt.offset() != promptOffset)
        return false;
    m_proposalPrompt.reset();
    return true;
}

bool TerminalProvider::dropProposedCommands() {
    if (m_proposedCommands.isEmpty() && !m_proposalPrompt.isValid())
        return false;
    m_proposedCommands.clear();
    if (m_proposalPrompt.isValid()) {
        const qsizetype start = m_proposalPrompt.offset() + TerminalBuffer::prompt.size();
        const qsizetype end = start + m_placedProposal.size();
        const bool asPlaced =
            QStringView(m_buffer.text()).mid(start, m_placedProposal.size()) == m_placedProposal &&
            (end == m_buffer.size() || m_buffer.text().at(end) == u'\n');
        // The cursor, a mark, stays on its characters or collapses to the line.
        if (asPlaced)
            m_buffer.replace(start, m_placedProposal.size(), {});
        m_proposalPrompt.reset();
    }
    m_placedProposal.clear();
    notify();
    return true;
}
