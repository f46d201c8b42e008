#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

#include <QPointer>

namespace {
constexpr QLatin1String kNoSession("no-session");

QString orEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}
} // namespace

QCoro::Task<void> TerminalProvider::sendChatMessage(QString message, qsizetype requestPrompt) {
    if (!m_llmConfig || !m_chatApiClient) {
        appendContent(QStringLiteral("[AI] 未配置 LLM，请先在设置中配置"));
        appendPrompt();
        bumpScrollToCursor();
        notify();
        co_return;
    }

    QPointer<TerminalProvider> self(this);
    bool ranCommand = false;
    quint64 pending = 0;
    // Waiting for the operator instead of being run (the confirming mode).
    QStringList proposals;
    try {
        const QString echo = QStringLiteral("> [AI] ") + message;
        appendContent(echo);
        // The request's line stays pending until the assistant has answered;
        // without one, the echo line stands for it.
        const qsizetype echoPrompt =
            m_buffer.size() - terminal_text::normalizeLineBreaks(echo).size();
        pending = m_gateway->addInFlight(QStringLiteral("[AI] ") + message,
                                         requestPrompt >= 0 ? requestPrompt : echoPrompt);
        notify();
        // Named arguments only: GCC 12 mishandles temporaries inside a co_await expression.
        const QString sessionId = this->sessionId().value_or(QString(kNoSession));
        const ChatResponse reply =
            co_await m_chatApiClient->sendChat(message, sessionId, *m_llmConfig, m_buffer.text());
        if (!self)
            co_return;
        m_gateway->removeInFlight(pending);

        if (reply.type == QLatin1String("error")) {
            appendContent(QStringLiteral("[AI 错误] ") +
                          terminal_text::messageOr(reply.message, QStringLiteral("未知错误")));
        } else if (reply.isCommands()) {
            if (reply.explanation)
                appendContent(QStringLiteral("[AI] ") + *reply.explanation);
            const QStringList commands = reply.commands.value_or(QStringList());
            if (m_confirmAssistantCommands) {
                proposals = commands;
            } else {
                // Strictly one after another: each command sees the previous one's output.
                for (const QString& command : commands) {
                    co_await sendDirectCommand(command);
                    if (!self)
                        co_return;
                    ranCommand = true;
                }
            }
        } else if (reply.isQuestion()) {
            appendContent(QStringLiteral("[AI 需要信息] ") + orEmpty(reply.message));
            const QStringList missing = reply.missing.value_or(QStringList());
            if (!missing.isEmpty())
                appendContent(QStringLiteral("缺少: ") + missing.join(QStringLiteral(", ")));
        } else if (reply.isExplain()) {
            appendContent(QStringLiteral("[AI] ") + orEmpty(reply.message));
        } else {
            appendContent(QStringLiteral("[AI] 未知响应类型: ") + reply.type);
        }
        appendPrompt();
        if (!proposals.isEmpty())
            m_assistant.propose(proposals);
    } catch (const std::exception& error) {
        // The turn still ends with a prompt; nothing escapes to the screen.
        m_gateway->removeInFlight(pending);
        appendContent(QStringLiteral("[AI 异常] ") + QString::fromUtf8(error.what()));
        appendPrompt();
    }
    if (!ranCommand)
        bumpScrollToCursor();
    notify();
}

QCoro::Task<void> TerminalProvider::sendDirectCommand(QString command) {
    if (!isConnected() || !sessionId())
        co_return;
    // Not typed at a prompt, so it is echoed; taken exactly as given, blanks
    // included. runCommand notifies the echo together with the pending command.
    const QString echo = QStringLiteral("> ") + command;
    appendContent(echo);
    const qsizetype echoPrompt = m_buffer.size() - terminal_text::normalizeLineBreaks(echo).size();
    QPointer<TerminalProvider> self(this);
    const std::optional<CommandResponse> answer = co_await runCommand(command, echoPrompt);
    if (!self || !answer)
        co_return;

    // Written at the end of the text: the user's line at the cursor stays put.
    if (!answer->success)
        appendCommandError(*answer);
    else if (answer->text && !answer->text->isEmpty())
        appendResponseText(*answer->text, terminal_text::shouldApplyAvColumnWrap(command));
    appendPrompt();
    bumpScrollToCursor();
    notify();
}

void TerminalProvider::toggleAiMode() {
    m_aiMode = !m_aiMode;
    notify();
}
