/*
 * Turns the send, prompt, new-line and clear commands into calls on the session model. A submit
 * first ends the selection, then takes the assistant or the command path by the mode and the line
 * at the cursor, and lastly puts the focus back. Both paths refuse a line whose command is still
 * pending, so it is not sent a second time.
 */
#include "screens/terminal/parts/line_submit.h"

#include <QAction>
#include <algorithm>
#include <chrono>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/parts/selection_clipboard.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/parts/view_follow.h"
#include "style/theme.h"

namespace {
constexpr std::chrono::milliseconds kPendingNoticeDuration{2000};
} // namespace

LineSubmit::LineSubmit(TerminalProvider* model, QWidget* screen, KeyMap* keys,
                       SelectionClipboard* selection, TerminalFocus* focus, ViewFollow* follow,
                       QObject* parent)
    : QObject(parent), m_model(model), m_screen(screen), m_selection(selection), m_focus(focus),
      m_follow(follow) {
    using C = KeyMap::Command;
    connect(keys->action(C::Send), &QAction::triggered, this, &LineSubmit::submitLine);
    connect(keys->action(C::Prompt), &QAction::triggered, this, [this] {
        if (!m_model)
            return;
        m_model->insertPrompt();
        m_focus->ensureFocus();
        m_follow->scrollCursorToComfort();
    });
    connect(keys->action(C::NewLine), &QAction::triggered, this, [this] {
        if (!m_model)
            return;
        m_model->newlineAtCursor();
        m_focus->ensureFocus();
    });
    connect(keys->action(C::Clear), &QAction::triggered, this, [this] {
        if (m_model)
            m_model->clearTerminal();
    });
}

void LineSubmit::submitLine() {
    TerminalProvider* model = m_model;
    if (!model)
        return;
    // Comes before the cursor is read below, so the path is chosen from the cursor as it stands
    // once the selection has ended.
    m_selection->endSelectionForTyping();
    // A proposed command is run as a command, in assistant mode too.
    if (model->aiMode() && !model->isProposalLine(model->cursorOffset()))
        sendAiMessage();
    else
        sendCommandLine();
    m_focus->ensureFocus();
}

void LineSubmit::sendCommandLine() {
    if (!m_model || refuseIfLinePending())
        return;
    m_model->sendCommand();
}

bool LineSubmit::refuseIfLinePending() {
    TerminalProvider* model = m_model;
    if (!model || !model->isLinePending(model->cursorOffset()))
        return false;
    SnackBar::show(m_screen, tr("该行命令正在执行，请等待返回"), Theme::color(Theme::orange),
                   kPendingNoticeDuration);
    return true;
}

void LineSubmit::sendAiMessage() {
    TerminalProvider* model = m_model;
    if (!model)
        return;
    if (!model->llmConfig()) {
        SnackBar::show(m_screen, tr("请先在设置中配置 LLM"), Theme::color(Theme::orange),
                       SnackBar::defaultDuration);
        return;
    }
    const QString& content = model->terminalContent();
    // Keeps the offsets below inside the text, whatever the model reports.
    const qsizetype cursor = std::clamp<qsizetype>(model->cursorOffset(), 0, content.size());

    const qsizetype prompt = model->buffer().promptBefore(cursor);
    // A negative offset means no prompt stands before the cursor, so there is no request to cut
    // out.
    if (prompt < 0)
        return;
    // Takes what lies strictly between prompt and cursor: with the prompt at 10 and the cursor at
    // 16, `mid(11, 5)` gives characters 11 to 15.
    const QString request = content.mid(prompt + 1, cursor - prompt - 1).trimmed();
    if (request.isEmpty())
        return;
    // Asked last, so an empty request on a pending line returns without the notice.
    if (refuseIfLinePending())
        return;

    // Text behind the cursor is not part of the request and stays where it
    // is: the line keeps what was typed, and the turn writes below it.
    model->sendChatMessage(request, prompt);
    m_follow->scrollCursorToComfort();
}
