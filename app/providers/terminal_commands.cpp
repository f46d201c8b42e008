#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

#include <QPointer>
#include <algorithm>

namespace {
constexpr QLatin1String kClearCommand("CP");
constexpr QLatin1String kErrorPrefix("ERROR: ");

bool isBlank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QCoro::Task<void> TerminalProvider::sendCommand() {
    if (m_retired || !isConnected() || !sessionId())
        co_return;
    const qsizetype cursor = m_buffer.cursor();
    const qsizetype prompt = m_buffer.promptBefore(cursor);
    if (prompt < 0)
        co_return;
    // A second Enter before the answer would run the command twice ("XE 2").
    if (m_gateway->isPromptInFlight(prompt))
        co_return;
    const QString command = m_buffer.text().mid(prompt + 1, cursor - prompt - 1).trimmed();
    if (command.isEmpty())
        co_return;

    // A proposal's line is sent: its answer's next proposal follows once it
    // has answered (none, if a newer answer has replaced them meanwhile).
    const quint64 fromAnswer = m_assistant.takePlacedLine(prompt);

    QPointer<TerminalProvider> self(this);
    const std::optional<CommandResponse> answer = co_await runCommand(command, prompt);
    if (!self)
        co_return;
    if (!answer) {
        if (fromAnswer) {
            m_assistant.placeNext(fromAnswer);
            notify();
        }
        co_return;
    }
    const CommandResponse& response = *answer;

    // From here on the text and cursor are those of the moment the answer
    // arrived: the user may have typed, or other answers may have landed.
    QString written; // the answer as it stands in the screen; empty for none
    if (!response.success) {
        written = appendCommandError(response);
        appendPrompt();
    } else if (!response.text || response.text->isEmpty()) {
        appendPrompt();
    } else {
        // The output goes in at the cursor, followed by a new prompt; whatever
        // stood behind the cursor follows that prompt. Done as one edit so a
        // long tail is neither copied nor re-indexed twice.
        const QString& text = m_buffer.text();
        const qsizetype at = m_buffer.cursor();
        const qsizetype tailLength = text.size() - at;
        const bool keepTail = !isBlank(QStringView(text).mid(at));
        written = terminal_text::answerAsShown(*response.text, command);
        QString block;
        if (at > 0 && text.at(at - 1) != QLatin1Char('\n'))
            block += QLatin1Char('\n');
        block += written;
        if (!block.endsWith(QLatin1Char('\n')))
            block += QLatin1Char('\n');
        block += TerminalBuffer::prompt;
        m_buffer.replace(at, keepTail ? 0 : tailLength, block);
        m_buffer.setCursor(at + block.size());
    }
    if (fromAnswer)
        m_assistant.placeNext(fromAnswer);
    bumpScrollToCursor();
    notify();
    if (!written.isEmpty())
        emit outputWritten(written);
}

void TerminalProvider::clearHistory() {
    m_gateway->clearHistory();
    notify();
}

void TerminalProvider::appendContent(const QString& text) {
    appendResponseText(text, false);
}

void TerminalProvider::appendResponseText(const QString& text, bool wrap) {
    const QString converted =
        wrap ? terminal_text::wrapAt80(text) : terminal_text::normalizeLineBreaks(text);
    appendRawContent(converted);
}

void TerminalProvider::appendPrompt() {
    appendRawContent(TerminalBuffer::prompt);
}

void TerminalProvider::appendRawContent(const QString& text) {
    m_buffer.appendOnNewLine(text);
}

void TerminalProvider::bumpScrollToCursor() {
    ++m_scrollToCursorTick;
}

QCoro::Task<std::optional<CommandResponse>> TerminalProvider::runCommand(QString command,
                                                                         qsizetype promptOffset) {
    m_gateway->record(command);
    if (command.toUpper() == kClearCommand) {
        clearTerminal();
        co_return std::nullopt;
    }
    QPointer<TerminalProvider> self(this);
    const quint64 pending = m_gateway->addInFlight(command, promptOffset);
    // The request is started first, and the busy mark and the listeners of the
    // sent command do their work while it travels. Its answer is taken only
    // below, after them, so the log still reads SEND before OUTPUT.
    QCoro::Task<CommandResponse> sending = m_gateway->send(command, [self, command] {
        if (!self)
            return;
        self->notify();
        emit self->commandSent(command);
    });
    if (!self)
        co_return std::nullopt;
    CommandResponse response = co_await std::move(sending);
    if (!self)
        co_return std::nullopt;
    // The caller's closing notification reports this too.
    m_gateway->removeInFlight(pending);
    co_return response;
}

QString TerminalProvider::appendCommandError(const CommandResponse& response) {
    const QString line =
        kErrorPrefix + terminal_text::messageOr(response.message, QStringLiteral("Command failed"));
    appendContent(line);
    return line;
}
