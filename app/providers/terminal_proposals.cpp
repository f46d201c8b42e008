#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

namespace {
constexpr QLatin1String kPrompt("> ");
} // namespace

bool TerminalProvider::isProposalLine(qsizetype offset) const {
    return m_proposalPrompt >= 0 &&
           terminal_text::promptBefore(m_terminalContent, offset) == m_proposalPrompt;
}

void TerminalProvider::proposeCommands(const QStringList& commands) {
    // A newer answer replaces what an older one still proposed.
    m_proposedCommands = commands;
    m_proposalPrompt = -1;
    placeNextProposal();
}

void TerminalProvider::placeNextProposal() {
    if (m_proposedCommands.isEmpty())
        return;
    // On the empty prompt line the cursor stands on, or on a fresh one at the end.
    const QString& text = m_terminalContent;
    const qsizetype cursor = m_cursorOffset;
    const qsizetype prompt = cursor - kPrompt.size();
    const bool onEmptyPrompt = prompt >= 0 &&
                               QStringView(text).mid(prompt, kPrompt.size()) == kPrompt &&
                               (prompt == 0 || text.at(prompt - 1) == QLatin1Char('\n')) &&
                               (cursor == text.size() || text.at(cursor) == QLatin1Char('\n'));
    if (!onEmptyPrompt)
        appendPrompt();
    const qsizetype at = m_cursorOffset;
    m_placedProposal = m_proposedCommands.takeFirst();
    replaceText(at, 0, m_placedProposal);
    m_cursorOffset = at + m_placedProposal.size();
    m_proposalPrompt = at - kPrompt.size();
}

bool TerminalProvider::takeProposalLine(qsizetype promptOffset) {
    if (m_proposalPrompt < 0 || m_proposalPrompt != promptOffset)
        return false;
    m_proposalPrompt = -1;
    return true;
}

bool TerminalProvider::dropProposedCommands() {
    if (m_proposedCommands.isEmpty() && m_proposalPrompt < 0)
        return false;
    m_proposedCommands.clear();
    if (m_proposalPrompt >= 0) {
        const qsizetype start = m_proposalPrompt + kPrompt.size();
        const qsizetype end = start + m_placedProposal.size();
        const bool asPlaced =
            QStringView(m_terminalContent).mid(start, m_placedProposal.size()) ==
                m_placedProposal &&
            (end == m_terminalContent.size() || m_terminalContent.at(end) == QLatin1Char('\n'));
        if (asPlaced) {
            replaceText(start, m_placedProposal.size(), {});
            if (m_cursorOffset > end)
                m_cursorOffset -= m_placedProposal.size();
            else if (m_cursorOffset > start)
                m_cursorOffset = start;
        }
        m_proposalPrompt = -1;
    }
    m_placedProposal.clear();
    notify();
    return true;
}
