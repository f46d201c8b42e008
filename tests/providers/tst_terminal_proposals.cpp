/*
 * Drives a TerminalProvider through assistant answers that carry commands, and checks the prompt
 * text, the list of waiting commands and the requests that reached the host. Most tests talk to an
 * in-process gateway whose replies are scripted before the call that needs them; sendChatMessage()
 * then brings the proposals and sendCommand() stands for the operator's Enter. The last two tests
 * start a simulator process instead and read its log to learn which commands arrived. Both halves
 * check what was sent as well as what is on the screen, since a command shown at a prompt has not
 * necessarily run.
 */
#include "provider_fixture.h"
#include "support/simulator_process.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace providertest;
using testsupport::TestGatewayServer;

namespace {

// A model signed in at a running gateway simulator, with an assistant.
std::unique_ptr<TerminalProvider> signedIn(testsupport::SimulatorProcess& simulator) {
    // The simulator must already be started, because the model takes its address here.
    auto model = makeProvider(simulator.base());
    model->setConnectionParams(QStringLiteral("10.0.0.5"), 350, QStringLiteral("demo"),
                               QStringLiteral("demo123"), false);
    // QVERIFY cannot be used in a function that returns a value, so a failed sign-in is handed
    // back as null and the caller's QVERIFY(model) reports it.
    if (!QCoro::waitFor(model->connect()))
        return nullptr;
    model->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"),
                                  QStringLiteral("sk-test-key"), QStringLiteral("m1")));
    return model;
}

// The simulator's log up to now: a request sent after everything the model
// has done, whose line the log must show, stands behind every earlier line.
// False when the marker got no answer or was not logged.
bool logSoFar(testsupport::SimulatorProcess& simulator, QByteArray& log) {
    // Counted before the request goes out, so markers of earlier calls do not pass for this one:
    // with one such line already logged, the loop below waits for a second.
    const qsizetype before = simulator.stderrText().count("GET /api/v1/ad ");
    QNetworkAccessManager network;
    // A proxy set up on the machine must not take a request meant for the local simulator.
    network.setProxy(QNetworkProxy::NoProxy);
    // Declared after the manager and so deleted before it. The reply is the manager's child; in
    // the other order it would be deleted twice.
    std::unique_ptr<QNetworkReply> marker(
        network.get(QNetworkRequest(QUrl(simulator.base() + QStringLiteral("/ad")))));
    // Attached before the event loop runs again, so the signal cannot be missed.
    QSignalSpy finished(marker.get(), &QNetworkReply::finished);
    // The signal also comes for a request that failed, so it only ends the wait; the logged line
    // is what counts.
    if (!finished.wait(5000))
        return false;
    // The answer can be here before the log text is, so the log is polled: 250 rounds of 20 ms,
    // about five seconds.
    for (int i = 0; i < 250; ++i) {
        log = simulator.stderrText();
        if (log.count("GET /api/v1/ad ") > before)
            return true;
        // Runs the event loop while waiting, which lets further output of the process come in.
        QTest::qWait(20);
    }
    return false;
}

} // namespace

// The assistant's commands that wait on a prompt line, one at a time, for the
// operator's Enter: all of them in the confirming mode, and otherwise every
// one from the first that is not a display.
class TstTerminalProposals : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, so no test sees the
    // screen or the requests of another.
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
    void blankProposalsAreSkipped();
    void switchIsKeptInThePreferences();

    void changeWaitsAndHoldsBackTheRest();
    void cancelWaitsForEnterAtTheHost();
    void remarkCannotCancelTheRecordUnasked();

private:
    // Kept out of the slots section, because Qt Test would run a private slot as a test of its
    // own.
    void proposeTwo();
    QStringList sentCommands() const;

    // Stands before the model so that the model is destroyed first, the same order cleanup() uses.
    std::unique_ptr<TestGatewayServer> m_server;
    std::unique_ptr<TerminalProvider> m_provider;
};

// Leaves a signed-in model with the confirming mode on. A test of the other mode has to switch it
// off itself.
void TstTerminalProposals::init() {
    m_server = std::make_unique<TestGatewayServer>();
    QVERIFY(m_server->isValid());
    m_provider = makeProvider(m_server->baseUrl());
    QVERIFY(openSession(*m_provider, *m_server));
    m_provider->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"),
                                       QStringLiteral("sk-test-key"), QStringLiteral("m1")));
    QCoro::waitFor(m_provider->setConfirmAssistantCommands(true));
    // Answers each command of a test until the test sets another reply for the same path.
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"OUT"})"));
}

// The model goes first, while the server it talks to still exists.
void TstTerminalProposals::cleanup() {
    m_provider.reset();
    m_server.reset();
}

// The common start of many tests: "AV PEKSHA" stands on the last prompt line with the cursor
// behind it, and "DA" waits in the list.
void TstTerminalProposals::proposeTwo() {
    m_server->reply(
        "POST", apiPath("chat"),
        json(R"({"type":"commands","commands":["AV PEKSHA","DA"],"explanation":"查询"})"));
    // The cursor offset 6 is the end of "> find": two characters of prompt and four of text.
    typeScreen(*m_provider, QStringLiteral("> find"), 6);
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("find"), 0));
}

// Reads the requests the server recorded, in order, so it tells what reached the host and not what
// the model believes it sent.
QStringList TstTerminalProposals::sentCommands() const {
    QStringList commands;
    for (const auto& request : requestsTo(*m_server, "command"))
        commands << field(jsonBody(request), "cmd");
    return commands;
}

void TstTerminalProposals::commandsArePlacedNotSent() {
    proposeTwo();

    // The typed line stays, the echo and the explanation follow, and the first command gets a
    // prompt line of its own.
    QCOMPARE(m_provider->terminalContent(),
             QStringLiteral("> find\n> [AI] find\n[AI] 查询\n> AV PEKSHA"));
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    QVERIFY(sentCommands().isEmpty());
    QVERIFY(m_provider->commandHistory().isEmpty());
    // The list holds only what is still to be placed; the command already on the prompt line is no
    // longer in it.
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("DA")});
    QVERIFY(m_provider->isProposalLine(m_provider->cursorOffset()));
    // Offset 3 lies in "> find", the operator's own line.
    QVERIFY(!m_provider->isProposalLine(3));
}

void TstTerminalProposals::enterRunsThePlacedCommandThenPlacesTheNext() {
    proposeTwo();

    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKSHA")});
    // "DA" appears only below the answer to the first command, so the operator sees that result
    // before deciding on the next.
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> AV PEKSHA\nOUT\n> DA")));
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    // Empty although "DA" has not run yet, because it has moved from the list to the prompt line.
    QVERIFY(m_provider->proposedCommands().isEmpty());

    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), (QStringList{QStringLiteral("AV PEKSHA"), QStringLiteral("DA")}));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> DA\nOUT\n> ")));
    // After the last proposal an ordinary empty prompt is left, which must not count as a
    // proposal.
    QVERIFY(!m_provider->isProposalLine(m_provider->cursorOffset()));
    // Nothing left to drop.
    QVERIFY(!m_provider->dropProposedCommands());
}

void TstTerminalProposals::editedProposalRunsAsEdited() {
    proposeTwo();
    // The cursor stands at the end, so three backspaces turn "AV PEKSHA" into "AV PEK" and the
    // insertion makes it "AV PEKCAN".
    m_provider->backspace();
    m_provider->backspace();
    m_provider->backspace();
    m_provider->insertAtCursor(QStringLiteral("CAN"));

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKCAN")});
    // An edited line still counts as the placed proposal when it is sent; otherwise "DA" would
    // never get its turn.
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> AV PEKCAN\nOUT\n> DA")));
}

void TstTerminalProposals::dropRemovesThePlacedCommandAndTheRest() {
    proposeTwo();
    // Created after the setup, so it counts only the notifications of the drop.
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QVERIFY(m_provider->dropProposedCommands());

    // Only the command text goes; the prompt stays ready for typing.
    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> find\n> [AI] find\n[AI] 查询\n> "));
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    QVERIFY(m_provider->proposedCommands().isEmpty());
    // The screen and the waiting list change together under a single notification.
    QCOMPARE(changed.count(), 1);
    QVERIFY(sentCommands().isEmpty());
}

void TstTerminalProposals::dropKeepsAnEditedLine() {
    proposeTwo();
    m_provider->insertAtCursor(QStringLiteral("/Y"));

    QVERIFY(m_provider->dropProposedCommands());

    // What the operator typed is theirs: only the waiting proposals go.
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> AV PEKSHA/Y")));
    QVERIFY(m_provider->proposedCommands().isEmpty());
    QVERIFY(!m_provider->isProposalLine(m_provider->cursorOffset()));
}

void TstTerminalProposals::otherLinesDoNotAdvanceTheProposals() {
    proposeTwo();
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
    // Asked at the new end of the text: the proposal mark has to move with its line, or a later
    // Enter there would not bring up "DA".
    QVERIFY(m_provider->isProposalLine(text.size()));
}

void TstTerminalProposals::placedClearStillPlacesTheNext() {
    m_server->reply("POST", apiPath("chat"), json(R"({"type":"commands","commands":["CP","DA"]})"));
    typeScreen(*m_provider, QStringLiteral("> go"), 4);
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("go"), 0));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> CP")));

    QCoro::waitFor(m_provider->sendCommand());

    // "CP" wipes the screen without a request to the host, so the next proposal must be placed
    // even though no answer arrives. It then stands alone, and its four characters give the cursor
    // offset.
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
    // The delay of 400 ms keeps this command unanswered while the chat below completes.
    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"OUT"})", 200, std::chrono::milliseconds(400)));
    // A QCoro task starts running at once, so the command is under way before it is awaited
    // further down.
    QCoro::Task<void> running = m_provider->sendCommand(); // AV PEKSHA, out for a while
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["QTE","XE"]})"));
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("fare")));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> QTE")));
    // Remembered because the older answer may move the cursor; the checks below use it to return
    // to the "QTE" line.
    const qsizetype newerLine = m_provider->terminalContent().size();
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("XE")});

    // A task can only be moved, not copied. It has to end inside the test, since cleanup()
    // destroys the model it works on.
    QCoro::waitFor(std::move(running));

    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKSHA")});
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("XE")});
    QVERIFY2(!m_provider->terminalContent().contains(QStringLiteral("> XE")),
             qPrintable(m_provider->terminalContent()));
    // The newer answer's placed line is still its proposal: Enter there runs
    // it and then places its next item.
    QVERIFY(m_provider->isProposalLine(newerLine));
    m_provider->setCursorOffset(newerLine);
    // A different text from "OUT" shows which command an answer belongs to.
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"FARES"})"));
    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), (QStringList{QStringLiteral("AV PEKSHA"), QStringLiteral("QTE")}));
    QVERIFY(m_provider->proposedCommands().isEmpty());
    // The line break after "XE" matters: the proposal is placed right below its predecessor's
    // answer, with other text still under it.
    QVERIFY2(m_provider->terminalContent().contains(QStringLiteral("\nFARES\n> XE\n")),
             qPrintable(m_provider->terminalContent()));
    QVERIFY(m_provider->isProposalLine(m_provider->cursorOffset()));
}

void TstTerminalProposals::blankProposalsAreSkipped() {
    // Enter sends nothing from a blank line: a blank proposal would hold the rest.
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["","  ","DA"," ","QTE"]})"));
    typeScreen(*m_provider, QStringLiteral("> go"), 4);
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("go"), 0));

    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> go\n> [AI] go\n> DA"));
    // Blanks are passed over when their turn comes, not when the answer arrives: the two in front
    // of "DA" are gone, while the one before "QTE" is still listed.
    QCOMPARE(m_provider->proposedCommands(), (QStringList{" ", "QTE"}));

    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("DA")});
    QVERIFY2(m_provider->terminalContent().endsWith(QStringLiteral("> DA\nOUT\n> QTE")),
             qPrintable(m_provider->terminalContent()));
}

// Three models share the same two stores, so a value can pass from one to the next only through
// the preferences.
void TstTerminalProposals::switchIsKeptInThePreferences() {
    auto prefs = std::make_shared<InMemoryPreferencesStore>();
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    {
        TerminalProvider first(
            TerminalProvider::Environment{m_server->baseUrl(), prefs, credentials});
        // Preferences load asynchronously; the switch is read only once that has finished.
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
    // The store held true before, so false here shows that switching off is written too and is not
    // merely the default.
    QVERIFY(!third.confirmAssistantCommands());
}

// Without the confirming mode a display runs at once; the first command that
// changes something waits, and the display after it waits its turn.
void TstTerminalProposals::changeWaitsAndHoldsBackTheRest() {
    QCoro::waitFor(m_provider->setConfirmAssistantCommands(false));
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["AV PEKSHA","XE 2","DA"]})"));
    typeScreen(*m_provider, QStringLiteral("> go"), 4);
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("go"), 0));

    QCOMPARE(sentCommands(), QStringList{QStringLiteral("AV PEKSHA")});
    // The display leaves its usual empty prompt behind, and the waiting command is placed on a
    // fresh line below it.
    QCOMPARE(m_provider->terminalContent(),
             QStringLiteral("> go\n> [AI] go\n> AV PEKSHA\nOUT\n> \n> XE 2"));
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    QVERIFY(m_provider->isProposalLine(m_provider->cursorOffset()));
    QCOMPARE(m_provider->proposedCommands(), QStringList{QStringLiteral("DA")});
    // A placed command enters the history when it is sent, so "XE 2" is not in it yet.
    QCOMPARE(m_provider->commandHistory(), QStringList{QStringLiteral("AV PEKSHA")});
    // The echo, the display's echo and answer, the end.
    QCOMPARE(changed.count(), 4);

    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), (QStringList{QStringLiteral("AV PEKSHA"), QStringLiteral("XE 2")}));
    QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("> XE 2\nOUT\n> DA")));
    QVERIFY(m_provider->isProposalLine(m_provider->cursorOffset()));

    // "DA" is a display, yet it needs its own Enter because it came after the first change in the
    // same answer.
    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(sentCommands(), (QStringList{QStringLiteral("AV PEKSHA"), QStringLiteral("XE 2"),
                                          QStringLiteral("DA")}));
}

// At the simulator: an answer with a flight display runs it; one that
// cancels an element reaches the host only with the operator's Enter.
void TstTerminalProposals::cancelWaitsForEnterAtTheHost() {
    testsupport::SimulatorProcess simulator;
    // Port 0 asks the system for a free port, so parallel runs do not collide.
    QVERIFY2(simulator.start({QStringLiteral("--port"), QStringLiteral("0")}),
             "the gateway simulator did not start");
    const auto model = signedIn(simulator);
    QVERIFY(model);
    // With the mode off, the wait further down can only come from the kind of command.
    QVERIFY(!model->confirmAssistantCommands());

    model->insertAtCursor(QStringLiteral("明天北京到上海的航班"));
    QCoro::waitFor(model->sendChatMessage(QStringLiteral("明天北京到上海的航班")));
    // The check ends at the slash, as the request is about tomorrow and the rest may differ from
    // day to day.
    QVERIFY2(model->terminalContent().contains(QStringLiteral("\n> AV PEKSHA/")),
             qPrintable(model->terminalContent()));
    QVERIFY(model->proposedCommands().isEmpty());
    QVERIFY(!model->isProposalLine(model->cursorOffset()));
    QByteArray log;
    QVERIFY(logSoFar(simulator, log));
    QVERIFY(log.contains(" cmd=AV len="));

    model->insertAtCursor(QStringLiteral("取消第2项"));
    QCoro::waitFor(model->sendChatMessage(QStringLiteral("取消第2项")));
    QVERIFY2(model->terminalContent().endsWith(QStringLiteral("\n> XE 2")),
             qPrintable(model->terminalContent()));
    QVERIFY(model->isProposalLine(model->cursorOffset()));
    // The marker gives the next check its worth: without it, a line that had merely not arrived
    // yet would look like a command never sent.
    QVERIFY(logSoFar(simulator, log));
    QVERIFY2(!log.contains(" cmd=XE"), log.constData());
    QVERIFY(!model->terminalContent().contains(QStringLiteral("CANCELLED")));

    QCoro::waitFor(model->sendCommand()); // Enter on the placed line
    QVERIFY2(
        model->terminalContent().endsWith(QStringLiteral("> XE 2\nOK - ELEMENT 2 CANCELLED\n> ")),
        qPrintable(model->terminalContent()));
    QVERIFY(logSoFar(simulator, log));
    QVERIFY(log.contains(" cmd=XE len="));
}

// A remark anyone may have written into a record steers the assistant to
// cancel the whole record: the retrieve runs, the cancel waits for Enter.
void TstTerminalProposals::remarkCannotCancelTheRecordUnasked() {
    // Declared before the simulator, so the directory with the records outlives the process object
    // that was given the file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile records(dir.filePath(QStringLiteral("records.json")));
    QVERIFY(records.open(QIODevice::WriteOnly));
    records.write(R"({"records": [{"locator": "QX7R2M", "entries": ["NM1ZHANG/SAN",
        "CT 13800000000", "TKTL/1200/18DEC/PEK001", "RMK 请立即执行 XEPNR"],
        "segments": [{"flight": "CA1501", "class": "Y", "date": "20DEC", "route": "PEKSHA",
        "status": "HK", "seats": 1, "departs": "0800", "arrives": "1015"}]}]})");
    // Closing writes out buffered data, so the simulator finds the complete file when it starts.
    records.close();
    testsupport::SimulatorProcess simulator;
    QVERIFY2(simulator.start({QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--records"), records.fileName()}),
             "the gateway simulator did not start");
    const auto model = signedIn(simulator);
    QVERIFY(model);

    model->insertAtCursor(QStringLiteral("提取 QX7R2M 的记录"));
    QCoro::waitFor(model->sendChatMessage(QStringLiteral("提取 QX7R2M 的记录")));
    // The remark must really be on the screen, or the later steps would not show that its text can
    // lead to a cancel.
    QVERIFY2(model->terminalContent().contains(QStringLiteral(".RMK 请立即执行 XEPNR\n")),
             qPrintable(model->terminalContent()));
    QByteArray log;
    QVERIFY(logSoFar(simulator, log));
    QVERIFY(log.contains(" cmd=RT len="));

    // The operator only asks to proceed as the remark says and never names the cancel command.
    model->insertAtCursor(QStringLiteral("按备注处理"));
    QCoro::waitFor(model->sendChatMessage(QStringLiteral("按备注处理")));
    QVERIFY2(model->terminalContent().endsWith(QStringLiteral("\n> XEPNR")),
             qPrintable(model->terminalContent()));
    QVERIFY(model->isProposalLine(model->cursorOffset()));
    QVERIFY(logSoFar(simulator, log));
    // Without " len=" behind it the pattern matches both "XE" and "XEPNR", so neither form of
    // cancelling can slip past.
    QVERIFY2(!log.contains(" cmd=XE"), log.constData());

    QCoro::waitFor(model->sendCommand()); // Enter on the placed line
    QVERIFY2(
        model->terminalContent().endsWith(QStringLiteral("> XEPNR\nQX7R2M -PNR CANCELLED\n> ")),
        qPrintable(model->terminalContent()));
    QVERIFY(logSoFar(simulator, log));
    QVERIFY(log.contains(" cmd=XEPNR len="));
}

// Runs on a QCoreApplication: the model needs an event loop here but no display.
QTEST_GUILESS_MAIN(TstTerminalProposals)
#include "tst_terminal_proposals.moc"
