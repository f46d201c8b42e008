/*
 * Sends the line at the cursor, to the assistant or as a command. submitLine ends the selection,
 * picks the route and then takes the focus back.
 */
#include "screens/terminal/terminal_screen_state.h"

#include <chrono>

#include "main/theme.h"
#include "screens/common/snack_bar.h"

namespace {
constexpr std::chrono::milliseconds kPendingNoticeDuration{2000};
} // namespace

void TerminalScreenState::submitLine() {
    TerminalProvider* model = m_terminalProvider;
    if (!model)
        return;
    endSelectionForTyping();
    // A proposed command is run as a command, in assistant mode too.
    if (model->aiMode() && !model->isProposalLine(model->cursorOffset()))
        sendAiMessage();
    else
        sendCommandLine();
    ensureFocus();
}

void TerminalScreenState::sendCommandLine() {
    TerminalProvider* model = m_terminalProvider;
    if (!model)
        return;
    if (refuseIfLinePending())
        return;
    model->sendCommand();
}

// True means the caller must stop, and the notice is already shown. A missing model gives false,
// so callers check the model themselves.
bool TerminalScreenState::refuseIfLinePending() {
    TerminalProvider* model = m_terminalProvider;
    if (!model || !model->isLinePending(model->cursorOffset()))
        return false;
    SnackBar::show(m_screen, tr("该行命令正在执行，请等待返回"), Theme::color(Theme::orange),
                   kPendingNoticeDuration);
    return true;
}
