/*
 * Drives a TerminalProvider against a scripted local gateway to check how assistant commands are
 * held for confirmation. The gateway's chat reply supplies a list of commands; the provider writes
 * the first on a prompt line and keeps the others queued, and sendCommand() on that line posts it
 * and then places the next. Most checks compare three views of the same state: the screen text
 * with its cursor, the queue from proposedCommands(), and the requests the gateway recorded. Each
 * test gets a fresh server and provider, with the confirming mode switched on before any chat is
 * sent.
 */
#include "provider_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace providertest;
using testsupport::TestGatewayServer;

// The confirming mode: the assistant's commands wait on a prompt line, one at
// a time, for the operator's Enter.
class TstTerminalProposals : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test slot, so no screen text, queue or
    // recorded request carries over.
    void init();
    void cleanup();

    void commandsArePlacedNotSent();
    void enterRunsThePlacedCommandThenPlacesTheNext();
    void editedProposalRunsAsEdited();
    void dropRemovesThePlacedCommandAndTheRest();
    void dropKeepsAnEditedLine();
    void otherLinesDoNotAdvanceTheProposals();
    void placedClearStillPlacesTheNext();
    void olderCommandPlacesNothingOfANewerAnswer();
    void switchIsKeptInThePreferences();

private:
    // These helpers stay out of the slots section because Qt Test would run a private slot without
    // arguments as a test.
    void proposeTwo();
    QStringList sentCommands() const;

    // Declared before m_provider so that, on destruction in reverse order, the server outlives the
    // provider that talks to it.
    std::unique_ptr<TestGatewayServer> m_server;
    std::unique_ptr<TerminalProvider> m_provider;
};

void TstTerminalProposals::init() {
    m_server = std::make_unique<TestGatewayServer>();
    QVERIFY(m_server->isValid());
    m_provider = makeProvider(m_server->baseUrl());
    QVERIFY(openSession(*m_provider, *m_server));
    m_provider->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"),
                                       QStringLiteral("sk-test-key"), QStringLiteral("m1")));
    // Waits for the task to finish, so the mode is on before a test's first chat answer arrives.
    QCoro::waitFor(m_provider->setConfirmAssistantCommands(true));
    // One registered reply answers repeated commands, which is why two Enters give "OUT" twice. A
    // test that needs another answer registers the path again.
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"OUT"})"));
}

void TstTerminalProposals::cleanup() {
    m_provider.reset();
    m_server.reset();
}

// Leaves "AV PEKSHA" placed at the cursor and "DA" queued; most tests start from here.
void TstTerminalProposals::proposeTwo() {
    m_server->reply(
        "POST", apiPath("chat"),
        json(R"({"type":"commands","commands":["AV PEKSHA","DA"],"explanation":"查询"})"));
    // 6 is the length of "> find", the end of the typed line.
    typeScreen(*m_provider, QStringLiteral("> find"), 6);
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("find"), 0));
}

// Reads the gateway's own record in order of arrival, so it shows what really went out, whatever
// the provider's state says.
QStringList TstTerminalProposals::sentCommands() const {
    QStringList commands;
    for (const auto& request : requestsTo(*m_server, "command"))
        commands << field(jsonBody(request), "cmd");
    return commands;
}

void TstTerminalProposals::commandsArePlacedNotSent() {
    proposeTwo();

    QCOMPARE(m_provider->terminalContent(),
             QStringLiteral("> find\n> [AI] find\n[AI] 查询\n> AV PEKSHA"));
    // With the cursor at the end of the placed line, Enter acts on it without any movement.
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    QVERIFY(sentCommands().isEmpty());
    QVERIFY(m_provider->commandHistory().isEmpty());
    // The queue holds what is still waiting: "AV PEKSHA" left it when it was placed.
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("DA")});
    QVERIFY(m_provider->isProposalLine(m_provider->cursorOffset()));
    // Offset 3 lies in "> find", a line typed by the operator.
    QVERIFY(!m_provider->isProposalLine(3));
}

void TstTerminalProposals::enterRunsThePlacedCommandThenPlacesTheNext() {
    proposeTwo();

    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKSHA")});
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> AV PEKSHA\nOUT\n> DA")));
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    // The queue is already empty while "> DA" still stands on the screen as a proposal.
    QVERIFY(m_provider->proposedCommands().isEmpty());

    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), (QStringList{QStringLiteral("AV PEKSHA"), QStringLiteral("DA")}));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> DA\nOUT\n> ")));
    QVERIFY(!m_provider->isProposalLine(m_provider->cursorOffset()));
    // Nothing left to drop.
    QVERIFY(!m_provider->dropProposedCommands());
}

void TstTerminalProposals::editedProposalRunsAsEdited() {
    proposeTwo();
    // Three backspaces cut "AV PEKSHA" to "AV PEK"; the insert then makes "AV PEKCAN". The edit
    // must not stop "DA" from following.
    m_provider->backspace();
    m_provider->backspace();
    m_provider->backspace();
    m_provider->insertAtCursor(QStringLiteral("CAN"));

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKCAN")});
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> AV PEKCAN\nOUT\n> DA")));
}

void TstTerminalProposals::dropRemovesThePlacedCommandAndTheRest() {
    proposeTwo();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QVERIFY(m_provider->dropProposedCommands());

    // The prompt itself stays. The text shrinks from 38 characters to 29, the length of "AV
    // PEKSHA".
    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> find\n> [AI] find\n[AI] 查询\n> "));
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    QVERIFY(m_provider->proposedCommands().isEmpty());
    // Clearing the line and the queue must reach listeners as a single notification.
    QCOMPARE(changed.count(), 1);
    QVERIFY(sentCommands().isEmpty());
}

void TstTerminalProposals::dropKeepsAnEditedLine() {
    proposeTwo();
    m_provider->insertAtCursor(QStringLiteral("/Y"));

    // Returns true although the line is kept, because "DA" was still waiting to be dropped.
    QVERIFY(m_provider->dropProposedCommands());

    // What the operator typed is theirs: only the waiting proposals go.
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> AV PEKSHA/Y")));
    QVERIFY(m_provider->proposedCommands().isEmpty());
    QVERIFY(!m_provider->isProposalLine(m_provider->cursorOffset()));
}

void TstTerminalProposals::otherLinesDoNotAdvanceTheProposals() {
    proposeTwo();
    // Copied as a number before sending, since the output changes the text.
    const qsizetype placedEnd = m_provider->terminalContent().size();
    // The operator sends the request's own line again as a command instead.
    m_provider->setCursorOffset(6);

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(sentCommands(), QStringList{QStringLiteral("find")});
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("DA")});
    // The placed line moved with the output written above it and is still the proposal.
    const QString& text = m_provider->terminalContent();
    QVERIFY(text.endsWith(QStringLiteral("> AV PEKSHA")));
    QVERIFY(text.size() > placedEnd);
    QVERIFY(m_provider->isProposalLine(text.size()));
}

// "CP" is handled on the screen and not posted: it wipes the text, and "DA" must then land on the
// fresh prompt, with the cursor at 4, the length of "> DA".
void TstTerminalProposals::placedClearStillPlacesTheNext() {
    m_server->reply("POST", apiPath("chat"), json(R"({"type":"commands","commands":["CP","DA"]})"));
    typeScreen(*m_provider, QStringLiteral("> go"), 4);
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("go"), 0));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> CP")));

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> DA"));
    QCOMPARE(m_provider->cursorOffset(), 4);
    QVERIFY(m_provider->isProposalLine(4));
    QVERIFY(sentCommands().isEmpty());
}

// A newer answer arrives while an older answer's command is out: the newer
// one replaces the older proposals and places its own first item; the older
// command's answer places nothing of the newer answer's.
void TstTerminalProposals::olderCommandPlacesNothingOfANewerAnswer() {
    proposeTwo();
    // The 400 ms delay keeps the first command unanswered while the newer chat answer comes in.
    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"OUT"})", 200, std::chrono::milliseconds(400)));
    // A QCoro task starts running at the call, so the command is already under way before it is
    // awaited below.
    QCoro::Task<void> running = m_provider->sendCommand(); // AV PEKSHA, out for a while
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["QTE","XE"]})"));
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("fare")));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> QTE")));
    // Remembers the end of "> QTE" so the test can return there after the older answer is written.
    const qsizetype newerLine = m_provider->terminalContent().size();
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("XE")});

    QCoro::waitFor(std::move(running));

    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKSHA")});
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("XE")});
    QVERIFY2(!m_provider->terminalContent().contains(QStringLiteral("> XE")),
             qPrintable(m_provider->terminalContent()));
    // The newer answer's placed line is still its proposal: Enter there runs
    // it and then places its next item.
    QVERIFY(m_provider->isProposalLine(newerLine));
    // Set explicitly, so that Enter acts on "> QTE" wherever the older answer left the cursor.
    m_provider->setCursorOffset(newerLine);
    // Replaces the delayed reply; the different text tells this answer from the older "OUT".
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"FARES"})"));
    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), (QStringList{QStringLiteral("AV PEKSHA"), QStringLiteral("QTE")}));
    QVERIFY(m_provider->proposedCommands().isEmpty());
    // The closing newline in the pattern shows that more text follows the placed line, so an
    // endsWith() check would not match here.
    QVERIFY2(m_provider->terminalContent().contains(QStringLiteral("\nFARES\n> XE\n")),
             qPrintable(m_provider->terminalContent()));
    QVERIFY(m_provider->isProposalLine(m_provider->cursorOffset()));
}

// Three providers share the same stores one after another, so a value can pass between them
// through the stores alone. Both directions are checked: on is read back by the second, off by the
// third.
void TstTerminalProposals::switchIsKeptInThePreferences() {
    auto prefs = std::make_shared<InMemoryPreferencesStore>();
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    {
        TerminalProvider first(
            TerminalProvider::Environment{m_server->baseUrl(), prefs, credentials});
        // The stored value is read asynchronously, so the switch is checked after loading has
        // finished.
        QCoro::waitFor(first.preferencesLoaded());
        QVERIFY(!first.confirmAssistantCommands()); // off unless chosen
        QCoro::waitFor(first.setConfirmAssistantCommands(true));
        QVERIFY(first.confirmAssistantCommands());
    }
    TerminalProvider second(TerminalProvider::Environment{m_server->baseUrl(), prefs, credentials});
    QCoro::waitFor(second.preferencesLoaded());
    QVERIFY(second.confirmAssistantCommands());
    QCoro::waitFor(second.setConfirmAssistantCommands(false));

    TerminalProvider third(TerminalProvider::Environment{m_server->baseUrl(), prefs, credentials});
    QCoro::waitFor(third.preferencesLoaded());
    QVERIFY(!third.confirmAssistantCommands());
}

// No widgets are used here, so a core application is enough; it supplies the event loop that
// QCoro::waitFor() relies on.
QTEST_GUILESS_MAIN(TstTerminalProposals)
#include "tst_terminal_proposals.moc"
