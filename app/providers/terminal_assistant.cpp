#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"
#include "session/display_commands.h"

#include <QPointer>

namespace {
constexpr QLatin1String kNoSession("no-session");

QString orEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}
} // namespace

QCoro::Task<void> TerminalProvider::sendChatMessage(QString message, qsizetype requestPrompt) {
    if (m_retired)
        co_return;
    if (!llmConfig() || !m_chatApiClient) {
        appendContent(QStringLiteral("[AI] 未配置 LLM，请先在设置中配置"));
        appendPrompt();
        bumpScrollToCursor();
        notify();
        co_return;
    }

    QPointer<TerminalProvider> self(this);
    bool ranCommand = false;
    quint64 pending = 0;
    // Waiting for the operator's Enter instead of being run.
    QStringList proposals;
    QString failure; // the line of an error that was not a reply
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
        // The request only: the screen text that goes with it is not told.
        emit assistantAsked(message);
        if (!self)
            co_return;
        // Named arguments only: GCC 12 mishandles temporaries inside a co_await expression.
        const QString sessionId = this->sessionId().value_or(QString(kNoSession));
        const ChatResponse reply =
            co_await m_chatApiClient->sendChat(message, sessionId, *llmConfig(), m_buffer.text());
        if (!self)
            co_return;
        m_gateway->removeInFlight(pending);

        // The reply as the screen shows it, told before any of its commands runs.
        QStringList shown;
        const auto show = [this, &shown](const QString& line) {
            appendContent(line);
            shown.append(terminal_text::normalizeLineBreaks(line));
        };
        const QStringList commands =
            reply.isCommands() ? reply.commands.value_or(QStringList()) : QStringList();
        if (reply.type == QLatin1String("error")) {
            show(QStringLiteral("[AI 错误] ") +
                 terminal_text::messageOr(reply.message, QStringLiteral("未知错误")));
        } else if (reply.isCommands()) {
            if (reply.explanation)
                show(QStringLiteral("[AI] ") + *reply.explanation);
            for (const QString& command : commands)
                shown.append(QStringLiteral("> ") + command);
        } else if (reply.isQuestion()) {
            show(QStringLiteral("[AI 需要信息] ") + orEmpty(reply.message));
            const QStringList missing = reply.missing.value_or(QStringList());
            if (!missing.isEmpty())
                show(QStringLiteral("缺少: ") + missing.join(QStringLiteral(", ")));
        } else if (reply.isExplain()) {
            show(QStringLiteral("[AI] ") + orEmpty(reply.message));
        } else {
            show(QStringLiteral("[AI] 未知响应类型: ") + reply.type);
        }
        emit assistantAnswered(shown.join(QLatin1Char('\n')));
        if (!self)
            co_return;

        if (reply.isCommands() && !m_retired) {
            // The answer may follow text that anyone wrote into a record, so
            // only display commands run unasked. The first command that waits
            // holds back all after it: the order is the answer's.
            const bool confirmAll = confirmAssistantCommands();
            qsizetype next = 0;
            while (next < commands.size() && !confirmAll &&
                   DisplayCommands::isDisplayOnly(commands.at(next))) {
                // Strictly one after another: each command sees the previous one's output.
                co_await sendDirectCommand(commands.at(next));
                if (!self)
                    co_return;
                ranCommand = true;
                ++next;
            }
            proposals = commands.mid(next);
        }
        appendPrompt();
        if (!proposals.isEmpty() && !m_retired)
            m_assistant.propose(proposals);
    } catch (const std::exception& error) {
        // The turn still ends with a prompt; nothing escapes to the screen.
        m_gateway->removeInFlight(pending);
        const QString line = QStringLiteral("[AI 异常] ") + QString::fromUtf8(error.what());
        appendContent(line);
        appendPrompt();
        failure = terminal_text::normalizeLineBreaks(line);
    }
    if (!ranCommand)
        bumpScrollToCursor();
    notify();
    if (!failure.isEmpty())
        emit assistantAnswered(failure);
}

QCoro::Task<void> TerminalProvider::sendDirectCommand(QString command) {
    if (m_retired || !isConnected() || !sessionId())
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
    QString written; // the answer as it stands in the screen; empty for none
    if (!answer->success) {
        written = appendCommandError(*answer);
    } else if (answer->text && !answer->text->isEmpty()) {
        written = terminal_text::answerAsShown(*answer->text, command);
        appendRawContent(written);
    }
    appendPrompt();
    bumpScrollToCursor();
    notify();
    if (!written.isEmpty())
        emit outputWritten(written);
}

void TerminalProvider::toggleAiMode() {
    m_aiMode = !m_aiMode;
    notify();
}
