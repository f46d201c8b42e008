#include "screens/terminal/terminal_screen_state.h"

#include <algorithm>

#include "main/theme.h"
#include "screens/common/snack_bar.h"

void TerminalScreenState::sendAiMessage() {
    TerminalProvider* model = m_terminalProvider;
    if (!model)
        return;
    if (!model->llmConfig()) {
        SnackBar::show(m_screen, tr("请先在设置中配置 LLM"), Theme::color(Theme::orange),
                       SnackBar::defaultDuration);
        return;
    }
    const QString& content = model->terminalContent();
    const qsizetype cursor = std::clamp<qsizetype>(model->cursorOffset(), 0, content.size());

    // The request's prompt: the last ">" before the cursor that begins a line.
    qsizetype prompt = -1;
    for (qsizetype i = cursor - 1; i >= 0; --i) {
        if (content.at(i) == QLatin1Char('>') &&
            (i == 0 || content.at(i - 1) == QLatin1Char('\n'))) {
            prompt = i;
            break;
        }
    }
    if (prompt < 0)
        return;
    const QString request = content.mid(prompt + 1, cursor - prompt - 1).trimmed();
    if (request.isEmpty())
        return;
    if (refuseIfLinePending())
        return;

    // Text behind the cursor is not part of the request and stays where it
    // is: the line keeps what was typed, and the turn writes below it.
    model->sendChatMessage(request, prompt);
    scrollCursorToComfort();
}
