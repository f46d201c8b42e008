/*
 * Checks how the session model takes a command from the screen, sends it and writes the answer
 * back, using a scripted local gateway and an open session "S1" made anew for each test. The
 * command is the text from the nearest prompt at a line start up to the cursor. While its answer
 * is awaited it is listed as pending under its prompt's offset, which follows edits and blocks a
 * second send of the same line. The later tests exercise that waiting time: overlapping answers,
 * edits, a vanished gateway and a model destroyed in the middle of sending.
 */
#include "provider_fixture.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <random>

using namespace providertest;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;
using testsupport::TestGatewayServer;

class TstTerminalCommands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row too, so history, pending commands and scripted
    // replies do not carry over from one row to the next.
    void init();
    void cleanup();

    void answerWritten_data();
    void answerWritten();
    void nothingToSend_data();
    void nothingToSend();
    void clearCommandStaysLocal();
    void historyKeepsTheLatestHundred();
    void failedCommandKeepsSession();
    void clearHistory();
    void appendHelpersDoNotNotify();
    void overlappingAnswersLandOnceEach();
    void pendingLineIsNotSentTwice();
    void pendingLineFollowsEdits_data();
    void pendingLineFollowsEdits();
    void sentBeforeItsAnswer_data();
    void sentBeforeItsAnswer();
    void modelDroppedAsItsCommandGoesOut();

private:
    // Either may be empty by the time cleanup() runs: some tests drop the server to simulate a
    // lost gateway, and one gives the model away. Resetting an empty pointer does nothing.
    std::unique_ptr<TestGatewayServer> m_server;
    std::unique_ptr<TerminalProvider> m_provider;
};

// The module's append helpers, reached the way the header allows tests to.
class TerminalProviderInternals {
public:
    // Plain forwarding without checks of its own, so a test sees exactly what the model's helper
    // does to text, cursor and notifications.
    static void appendContent(TerminalProvider& p, const QString& text) { p.appendContent(text); }
    static void appendResponseText(TerminalProvider& p, const QString& text, bool wrap) {
        p.appendResponseText(text, wrap);
    }
    static void appendPrompt(TerminalProvider& p) { p.appendPrompt(); }
    // Differs from appendContent in that carriage returns stay in the text as given.
    static void appendRawContent(TerminalProvider& p, const QString& text) {
        p.appendRawContent(text);
    }
    static void bumpScrollToCursor(TerminalProvider& p) { p.bumpScrollToCursor(); }
};

void TstTerminalCommands::init() {
    m_server = std::make_unique<TestGatewayServer>();
    QVERIFY(m_server->isValid());
    m_provider = makeProvider(m_server->baseUrl());
    // Leaves a bare prompt with the session open, which is why several tests below can insert a
    // command without typing a screen first.
    QVERIFY(openSession(*m_provider, *m_server));
}

void TstTerminalCommands::cleanup() {
    // The model is destroyed first, while the server behind its address is still there.
    m_provider.reset();
    m_server.reset();
}

void TstTerminalCommands::answerWritten_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<qsizetype>("cursor"); // -1: the end
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sentCommand");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qsizetype>("expectedCursor"); // -1: the end

    // The two lengths on either side of the wrapping limit: 80 characters fit on a line, the 81st
    // goes to the next.
    const QString l80(80, QLatin1Char('x'));
    const QString l81 = l80 + QLatin1Char('y');
    const QByteArray a81 = "{\"success\":true,\"text\":\"" + l81.toLatin1() + "\"}";
    const QByteArray a80 = "{\"success\":true,\"text\":\"" + l80.toLatin1() + "\"}";

    // The cursor splits the line: "AV PEK" before it is sent, "SHA" behind it moves to the new
    // prompt. The cursor lands at 15, being 9 for the command line, 4 for "OUT" and its break, 2
    // for the prompt.
    QTest::newRow("tail behind cursor follows the new prompt")
        << "> AV PEKSHA" << qsizetype(8) << 200 << QByteArray(R"({"success":true,"text":"OUT"})")
        << "AV PEK"
        << "> AV PEK\nOUT\n> SHA" << qsizetype(15);
    QTest::newRow("white-space tail dropped")
        << "> DA " << qsizetype(4) << 200 << QByteArray(R"({"success":true,"text":"OK"})") << "DA"
        << "> DA\nOK\n> " << qsizetype(-1);
    // The answer is written directly below its command, not at the end of the text, and older
    // lines move down. Offset 11 is 5 for the command line, 4 for "NEW" and its break, 2 for the
    // prompt.
    QTest::newRow("older lines below the command line")
        << "> DA\nOLD1\n> " << qsizetype(4) << 200 << QByteArray(R"({"success":true,"text":"NEW"})")
        << "DA"
        << "> DA\nNEW\n> \nOLD1\n> " << qsizetype(11);
    QTest::newRow("crlf output, no empty line before prompt")
        << "> DA" << qsizetype(-1) << 200 << QByteArray(R"({"success":true,"text":"L1\r\nL2\r\n"})")
        << "DA"
        << "> DA\nL1\nL2\n> " << qsizetype(-1);
    QTest::newRow("lone carriage return breaks the line")
        << "> DA" << qsizetype(-1) << 200 << QByteArray(R"({"success":true,"text":"A\rB"})") << "DA"
        << "> DA\nA\nB\n> " << qsizetype(-1);
    QTest::newRow("AV line of 81 wrapped") << "> AV" << qsizetype(-1) << 200 << a81 << "AV"
                                           << "> AV\n" + l80 + "\ny\n> " << qsizetype(-1);
    // Wrapping depends on the command and not on the answer, and ignores case; "SD1/AV" further
    // down shows that containing AV is not enough.
    QTest::newRow("lower-case av wrapped") << "> av pek" << qsizetype(-1) << 200 << a81 << "av pek"
                                           << "> av pek\n" + l80 + "\ny\n> " << qsizetype(-1);
    QTest::newRow("AV line of 80 kept") << "> AV" << qsizetype(-1) << 200 << a80 << "AV"
                                        << "> AV\n" + l80 + "\n> " << qsizetype(-1);
    QTest::newRow("DA line of 81 kept") << "> DA" << qsizetype(-1) << 200 << a81 << "DA"
                                        << "> DA\n" + l81 + "\n> " << qsizetype(-1);
    QTest::newRow("SD1/AV not wrapped") << "> SD1/AV" << qsizetype(-1) << 200 << a81 << "SD1/AV"
                                        << "> SD1/AV\n" + l81 + "\n> " << qsizetype(-1);
    QTest::newRow("failure without message")
        << "> XX" << qsizetype(-1) << 200 << QByteArray(R"({"success":false})") << "XX"
        << "> XX\nERROR: Command failed\n> " << qsizetype(-1);
    QTest::newRow("failure with message")
        << "> XX" << qsizetype(-1) << 200
        << QByteArray(R"({"success":false,"message":"SESSION EXPIRED"})") << "XX"
        << "> XX\nERROR: SESSION EXPIRED\n> " << qsizetype(-1);
    // Unlike a successful answer, an error does not go below its command but behind the last line,
    // and the cursor follows it there.
    QTest::newRow("failure goes to the end, nothing cut")
        << "> XX\nold" << qsizetype(4) << 200 << QByteArray(R"({"success":false})") << "XX"
        << "> XX\nold\nERROR: Command failed\n> " << qsizetype(-1);
    QTest::newRow("status 500") << "> XX" << qsizetype(-1) << 500 << QByteArray("oops") << "XX"
                                << "> XX\nERROR: HTTP 500: oops\n> " << qsizetype(-1);
    // The wrapping for AV covers output only; an error message keeps its length.
    QTest::newRow("long error message not wrapped")
        << "> AV" << qsizetype(-1) << 200
        << "{\"success\":false,\"message\":\"" + l81.toLatin1() + "\"}"
        << "AV"
        << "> AV\nERROR: " + l81 + "\n> " << qsizetype(-1);
    QTest::newRow("empty text") << "> XX" << qsizetype(-1) << 200
                                << QByteArray(R"({"success":true,"text":""})") << "XX"
                                << "> XX\n> " << qsizetype(-1);
    // With no text there is nothing to place below the command, so just a prompt is added, behind
    // the older lines.
    QTest::newRow("absent text, prompt at the end")
        << "> XX\nold" << qsizetype(4) << 200 << QByteArray(R"({"success":true})") << "XX"
        << "> XX\nold\n> " << qsizetype(-1);
    // Only the bare command is handled locally; with an argument it goes to the gateway like any
    // other.
    QTest::newRow("CP with argument is sent")
        << "> CP 1" << qsizetype(-1) << 200 << QByteArray(R"({"success":true,"text":"OK"})")
        << "CP 1"
        << "> CP 1\nOK\n> " << qsizetype(-1);
    QTest::newRow("prompt without blank")
        << ">DA" << qsizetype(-1) << 200 << QByteArray(R"({"success":true,"text":"OK"})") << "DA"
        << ">DA\nOK\n> " << qsizetype(-1);
    // A line counts as a command line by its ">" alone, even if it came from output. The cursor
    // ends at 14: 4 for the first line, 5 for the second, 3 for "OK" and its break, 2 for the
    // prompt.
    QTest::newRow("output line beginning with > serves as prompt")
        << "> A\n>B C\nZZ" << qsizetype(8) << 200 << QByteArray(R"({"success":true,"text":"OK"})")
        << "B C"
        << "> A\n>B C\nOK\n> \nZZ" << qsizetype(14);
    // The search for the prompt goes back over line breaks, and the break inside the command is
    // sent along with it.
    QTest::newRow("command across two lines")
        << "> AV\nPEK" << qsizetype(-1) << 200 << QByteArray(R"({"success":true,"text":"OK"})")
        << "AV\nPEK"
        << "> AV\nPEK\nOK\n> " << qsizetype(-1);
    // The trailing break is not part of the command sent, and as the cursor's line is already
    // empty, no further break is put before the answer.
    QTest::newRow("answer at start of an empty line")
        << "> DA\n"
        << qsizetype(-1) << 200 << QByteArray(R"({"success":true,"text":"OK"})") << "DA"
        << "> DA\nOK\n> " << qsizetype(-1);
}

void TstTerminalCommands::answerWritten() {
    QFETCH(QString, screen);
    QFETCH(qsizetype, cursor);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, sentCommand);
    QFETCH(QString, expected);
    QFETCH(qsizetype, expectedCursor);

    m_server->reply("POST", apiPath("command"), json(body, status));
    // A negative cursor in the table stands for the end of the text; the expected cursor is
    // resolved in the same way after the command.
    typeScreen(*m_provider, screen, cursor < 0 ? screen.size() : cursor);
    const qint64 tick = m_provider->scrollToCursorTick();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(m_provider->terminalContent(), expected);
    QCOMPARE(m_provider->cursorOffset(), expectedCursor < 0 ? expected.size() : expectedCursor);
    // One when the command goes out (it is pending), one with the answer.
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_provider->pendingCommands().isEmpty());
    QCOMPARE(m_provider->scrollToCursorTick(), tick + 1);
    // The history holds the command as sent, without the prompt and without the tail behind the
    // cursor; failed commands are recorded as well.
    QCOMPARE(m_provider->commandHistory(), QStringList{sentCommand});
    // Holds for the failing rows too: neither a refusal nor status 500 closes the session.
    QVERIFY(m_provider->isConnected());

    const auto sent = requestsTo(*m_server, "command");
    QCOMPARE(sent.size(), 1);
    const auto request = jsonBody(sent.first());
    QCOMPARE(field(request, "cmd"), sentCommand);
    QCOMPARE(field(request, "session_id"), QStringLiteral("S1"));
}

void TstTerminalCommands::nothingToSend_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("connected");
    QTest::newRow("not connected") << "> DA" << false;
    QTest::newRow("prompt only") << "> " << true;
    QTest::newRow("prompt and blanks") << ">   " << true;
    // A ">" in the middle of a line is not a prompt, so no command is found here.
    QTest::newRow("no prompt at a line start") << "ABC > DA" << true;
    QTest::newRow("empty screen") << "" << true;
}

void TstTerminalCommands::nothingToSend() {
    QFETCH(QString, screen);
    QFETCH(bool, connected);
    // Scripted although no request is expected: a command sent by mistake would be answered and
    // show up on the screen too.
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"OUT"})"));
    if (!connected) {
        m_server->reply("POST", apiPath("disconnect"), json("{}"));
        QCoro::waitFor(m_provider->disconnect());
        // The disconnect request itself must not be counted in the final check for no requests.
        m_server->clearRequests();
    }
    typeScreen(*m_provider, screen, screen.size());
    const qint64 tick = m_provider->scrollToCursorTick();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(m_provider->terminalContent(), screen);
    QCOMPARE(m_provider->cursorOffset(), screen.size());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_provider->scrollToCursorTick(), tick);
    QVERIFY(m_provider->commandHistory().isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
}

void TstTerminalCommands::clearCommandStaysLocal() {
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"OUT"})"));
    // The cursor is at the end: 10 characters, a line break and "> cp" make 15.
    typeScreen(*m_provider, QStringLiteral("old output\n> cp"), 15);
    const qint64 nonce = m_provider->terminalClearNonce();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> "));
    QCOMPARE(m_provider->cursorOffset(), 2);
    // The counter lets a view tell a cleared screen from an ordinary change of text; it goes up by
    // one per clear.
    QCOMPARE(m_provider->terminalClearNonce(), nonce + 1);
    QCOMPARE(m_provider->commandHistory(), QStringList{QStringLiteral("cp")});
    // One notification instead of the usual two, since nothing is sent and the command is never
    // pending.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_server->requestCount(), 0);
}

void TstTerminalCommands::historyKeepsTheLatestHundred() {
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":""})"));
    // Each empty answer leaves a fresh prompt with the cursor behind it, so the next round can
    // type straight away. With 101 commands and room for 100, "C1" is the one dropped.
    for (int i = 1; i <= 101; ++i) {
        m_provider->insertAtCursor(QStringLiteral("C%1").arg(i));
        QCoro::waitFor(m_provider->sendCommand());
    }
    const QStringList history = m_provider->commandHistory();
    QCOMPARE(history.size(), 100);
    QCOMPARE(history.first(), QStringLiteral("C2"));
    QCOMPARE(history.last(), QStringLiteral("C101"));

    // Repeats are recorded again, and the copy handed out does not follow the model.
    m_provider->insertAtCursor(QStringLiteral("C101"));
    QCoro::waitFor(m_provider->sendCommand());
    QCOMPARE(m_provider->commandHistory().last(), QStringLiteral("C101"));
    // Positions 98 and 99 now both hold "C101": equal neighbours are not merged.
    QCOMPARE(m_provider->commandHistory().at(98), QStringLiteral("C101"));
    // The model has meanwhile dropped its own "C2" for the new entry; the list taken earlier still
    // begins with it.
    QCOMPARE(history.first(), QStringLiteral("C2"));
}

void TstTerminalCommands::failedCommandKeepsSession() {
    // The gateway goes away: the command reports a transport failure, the session stays.
    m_server.reset();
    // Typed behind the bare prompt that setup left, so the screen reads "> DA" when the command
    // goes out.
    m_provider->insertAtCursor(QStringLiteral("DA"));
    QCoro::waitFor(m_provider->sendCommand());
    const QStringList lines = m_provider->terminalContent().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("> DA"));
    // Only the fixed beginning is compared, as the rest is the network layer's wording.
    QVERIFY2(lines[1].startsWith(QStringLiteral("ERROR: Command failed: ")), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("> "));
    QVERIFY(m_provider->isConnected());
    QCOMPARE(m_provider->sessionId(), std::optional<QString>(QStringLiteral("S1")));
}

void TstTerminalCommands::clearHistory() {
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"OK"})"));
    m_provider->insertAtCursor(QStringLiteral("DA"));
    QCoro::waitFor(m_provider->sendCommand());
    const QString screen = m_provider->terminalContent();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);
    // Notifies once although the screen stays the same, because views may show the history as
    // well.
    m_provider->clearHistory();
    QVERIFY(m_provider->commandHistory().isEmpty());
    QCOMPARE(m_provider->terminalContent(), screen);
    QCOMPARE(changed.count(), 1);
}

void TstTerminalCommands::appendHelpersDoNotNotify() {
    TerminalProvider& p = *m_provider;
    // The cursor is deliberately not at the end: the helpers write behind the last line all the
    // same and take the cursor with them.
    typeScreen(p, QStringLiteral("> AV"), 1);
    QSignalSpy changed(&p, &TerminalProvider::changed);
    const QString l81 = QString(81, QLatin1Char('z'));

    // Wrapping turns 81 characters into lines of 80 and 1, and the final CR LF becomes the one
    // line break after them.
    TerminalProviderInternals::appendResponseText(p, l81 + QStringLiteral("\r\n"), true);
    QCOMPARE(p.terminalContent(), "> AV\n" + QString(80, 'z') + "\nz\n");
    QCOMPARE(p.cursorOffset(), p.terminalContent().size());
    TerminalProviderInternals::appendPrompt(p);
    // The last line holds a prompt, so a break is put before the new text, and the lone carriage
    // return becomes one too.
    TerminalProviderInternals::appendContent(p, QStringLiteral("A\rB"));
    TerminalProviderInternals::appendRawContent(p, QStringLiteral("R\r\nS"));
    TerminalProviderInternals::appendPrompt(p);
    // 81 characters stay on one line here: wrapping belongs to appendResponseText and has to be
    // asked for.
    TerminalProviderInternals::appendContent(p, l81);
    QCOMPARE(p.terminalContent(),
             "> AV\n" + QString(80, 'z') + "\nz\n> \nA\nB\nR\r\nS\n> \n" + l81);
    QCOMPARE(p.cursorOffset(), p.terminalContent().size());
    const qint64 tick = p.scrollToCursorTick();
    TerminalProviderInternals::bumpScrollToCursor(p);
    QCOMPARE(p.scrollToCursorTick(), tick + 1);
    // Whoever calls these helpers has to announce the change; the scroll counter moves without a
    // notification too.
    QCOMPARE(changed.count(), 0);
}

// Commands whose answers come back in shuffled order while the operator keeps
// typing and moving the cursor: every answer lands exactly once, the cursor
// stays inside the text, and no typed character is lost.
void TstTerminalCommands::overlappingAnswersLandOnceEach() {
    constexpr int kCommands = 12;
    std::vector<int> delays(kCommands);
    // Twelve distinct delays from 20 to 295 ms, so that answers come back spread over time rather
    // than together.
    for (int i = 0; i < kCommands; ++i)
        delays[i] = 20 + 25 * i;
    // The fixed seed keeps the shuffled order the same from run to run.
    std::shuffle(delays.begin(), delays.end(), std::mt19937(7));

    // The delays are copied into the handler, which the server keeps beyond this function's local
    // variables. The number after "C" picks the delay and marks the answer: "C7" is answered with
    // "OUT7".
    m_server->handle("POST", apiPath("command"), [delays](const RecordedRequest& request) {
        const auto body = nlohmann::ordered_json::parse(request.body.toStdString());
        const int index = std::stoi(body.at("cmd").get<std::string>().substr(1));
        ScriptedReply reply;
        reply.body =
            QByteArray("{\"success\":true,\"text\":\"OUT") + QByteArray::number(index) + "\"}";
        reply.delay = std::chrono::milliseconds(delays[index]);
        return reply;
    });

    TerminalProvider& p = *m_provider;
    const qint64 tick = p.scrollToCursorTick();
    bool invariantHeld = true;
    // Checked at each notification, not just at the end, so that a cursor briefly outside the text
    // is caught too.
    QObject::connect(&p, &TerminalProvider::changed, &p, [&] {
        if (p.cursorOffset() < 0 || p.cursorOffset() > p.terminalContent().size())
            invariantHeld = false;
    });
    QSignalSpy changed(&p, &TerminalProvider::changed);

    int operations = 0;
    for (int i = 0; i < kCommands; ++i) {
        p.insertPrompt();
        p.insertAtCursor(QStringLiteral("C%1").arg(i));
        // insertPrompt and insertAtCursor notify once each; these have to be told apart from the
        // commands' own notifications in the total below.
        operations += 2;
        // Dropping the returned task does not cancel it: the command goes on and its answer is
        // written when it arrives.
        p.sendCommand(); // not awaited: the next Enter comes before the answer
    }

    // Keep typing "~" at line starts and ends all over the text until every
    // answer is in; answers then land at those places too.
    QRandomGenerator random(99);
    int typed = 0;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, &p, [&] {
        // The upper bound of bounded() is exclusive, hence the + 1 that makes the end of the text
        // reachable.
        p.setCursorOffset(random.bounded(static_cast<int>(p.terminalContent().size()) + 1));
        if (random.bounded(2) == 0)
            p.moveCursorToLineEnd();
        else
            p.moveCursorToLineStart();
        p.insertAtCursor(QStringLiteral("~"));
        // Three editing calls, three notifications. The count rises in the same slot as the
        // notifications, so the total is consistent whenever the test looks at it between events.
        operations += 3;
        ++typed;
    });
    // The timer fires while the waits below run the event loop, so typing and arriving answers
    // take turns.
    typist.start(3);
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(*m_server, "command").size() == kCommands, 10000);
    // Each command notifies when it goes out and when its answer lands.
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() == operations + 2 * kCommands, 10000);
    typist.stop();

    QVERIFY(invariantHeld);
    QVERIFY(typed > 0);
    const QString text = p.terminalContent();
    QCOMPARE(text.count(QLatin1Char('~')), typed);
    QString plain = text;
    // The typed characters may stand inside or next to an answer's line, so they are taken out
    // before the answers are looked for.
    plain.remove(QLatin1Char('~'));
    for (int i = 0; i < kCommands; ++i) {
        // The line break belongs to the search text; without it "OUT1" would also be found in
        // "OUT10" and "OUT11".
        const QString out = QStringLiteral("OUT%1\n").arg(i);
        QVERIFY2(plain.count(out) == 1, qPrintable(QStringLiteral("%1 in %2").arg(out, text)));
    }
    QCOMPARE(p.commandHistory().size(), kCommands);
    // One scroll request per command; typing and moving the cursor add none.
    QCOMPARE(p.scrollToCursorTick(), tick + kCommands);
}

// An impatient second Enter on "XE 2" must not cancel a second element; other
// lines may still be sent meanwhile, and the line can be sent again once answered.
void TstTerminalCommands::pendingLineIsNotSentTwice() {
    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"OK"})", 200, std::chrono::milliseconds(300)));
    TerminalProvider& p = *m_provider;
    typeScreen(p, QStringLiteral("> XE 2"), 6);
    QSignalSpy changed(&p, &TerminalProvider::changed);

    // Sends at once and returns at the first wait, so the pending entry exists as soon as the call
    // is back.
    auto first = p.sendCommand();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(p.pendingCommands().size(), 1);
    QCOMPARE(p.pendingCommands().first().command, QStringLiteral("XE 2"));
    QCOMPARE(p.pendingCommands().first().promptOffset, 0);
    QVERIFY(p.isLinePending(6));
    // Any offset on the line counts, not just the one from which it was sent.
    QVERIFY(p.isLinePending(2));

    QCoro::waitFor(p.sendCommand()); // refused at once
    QCOMPARE(changed.count(), 1);
    QCOMPARE(p.commandHistory(), QStringList{QStringLiteral("XE 2")});

    // A new prompt starts a line of its own, which is not blocked by the one still waiting.
    p.insertPrompt();
    p.insertAtCursor(QStringLiteral("DA"));
    QVERIFY(!p.isLinePending(p.cursorOffset()));
    auto second = p.sendCommand();
    QCOMPARE(p.pendingCommands().size(), 2);

    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QVERIFY(p.pendingCommands().isEmpty());
    QStringList sent;
    for (const auto& request : requestsTo(*m_server, "command"))
        sent << field(jsonBody(request), "cmd");
    // The two requests overlap, so their order of arrival is not relied on.
    sent.sort();
    QCOMPARE(sent, (QStringList{QStringLiteral("DA"), QStringLiteral("XE 2")}));

    // Answered: the same line may be sent again on purpose.
    p.setCursorOffset(6);
    QVERIFY(!p.isLinePending(6));
    QCoro::waitFor(p.sendCommand());
    QCOMPARE(requestsTo(*m_server, "command").size(), 3);
}

// The pending line is known by its prompt, which moves with edits before it
// and is lost when the prompt itself goes; the command stays listed either way.
void TstTerminalCommands::pendingLineFollowsEdits_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<qsizetype>("expectedPrompt");
    QTest::newRow("typing before the line") << "type-before" << qsizetype(7);
    QTest::newRow("typing on the line") << "type-on" << qsizetype(3);
    QTest::newRow("prompt deleted") << "delete-prompt" << qsizetype(-1);
    QTest::newRow("screen cleared") << "clear" << qsizetype(-1);
}

void TstTerminalCommands::pendingLineFollowsEdits() {
    QFETCH(QString, edit);
    QFETCH(qsizetype, expectedPrompt);
    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"OK"})", 200, std::chrono::milliseconds(300)));
    TerminalProvider& p = *m_provider;
    // The prompt follows "AB" and its line break at offset 3, and the cursor is at the end, 7.
    typeScreen(p, QStringLiteral("AB\n> DA"), 7);
    auto sending = p.sendCommand();
    QCOMPARE(p.pendingCommands().first().promptOffset, 3);

    if (edit == "type-before") {
        p.setCursorOffset(0);
        // Four characters before the prompt move it from 3 to 7.
        p.insertAtCursor(QStringLiteral("1234"));
    } else if (edit == "type-on") {
        p.setCursorOffset(7);
        // Text behind the prompt leaves its offset alone, even though the line no longer matches
        // the command sent.
        p.insertAtCursor(QStringLiteral(" X"));
    } else if (edit == "delete-prompt") {
        p.setCursorOffset(3);
        // Removes the ">" itself; from then on the entry has no line and reports -1.
        p.deleteAtCursor();
    } else {
        p.clearTerminal();
    }
    QCOMPARE(p.pendingCommands().size(), 1);
    QCOMPARE(p.pendingCommands().first().promptOffset, expectedPrompt);
    if (expectedPrompt >= 0)
        QVERIFY(p.isLinePending(expectedPrompt + 2));
    QCoro::waitFor(std::move(sending));
    // The answer takes the command off the list even when its prompt is gone.
    QVERIFY(p.pendingCommands().isEmpty());
}

void TstTerminalCommands::sentBeforeItsAnswer_data() {
    QTest::addColumn<bool>("gatewayGone");
    QTest::addColumn<QString>("output");

    QTest::newRow("answered") << false << QStringLiteral("DA-ANSWER");
    QTest::newRow("gateway gone") << true << QStringLiteral("ERROR: Command failed: ");
}

void TstTerminalCommands::sentBeforeItsAnswer() {
    QFETCH(bool, gatewayGone);
    QFETCH(QString, output);

    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"DA-ANSWER","message":null})"));
    // The commandSent signal is expected in this case as well: it tells that the command goes out,
    // not that the gateway received it.
    if (gatewayGone)
        m_server.reset();
    m_provider->insertAtCursor(QStringLiteral("DA"));
    // What the log, the busy mark and the record panel see, in order.
    QStringList seen;
    connect(m_provider.get(), &TerminalProvider::changed, this, [&] {
        // The pending count is read inside the slot, which shows whether the list was already
        // updated when the notification came.
        seen.append(
            QStringLiteral("changed, %1 pending").arg(m_provider->pendingCommands().size()));
    });
    connect(m_provider.get(), &TerminalProvider::commandSent, this,
            [&](const QString& command) { seen.append(QStringLiteral("sent ") + command); });
    connect(m_provider.get(), &TerminalProvider::outputWritten, this,
            [&](const QString& text) { seen.append(QStringLiteral("output ") + text); });

    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(seen.size(), 4);
    // The list grows before the command is announced and shrinks before the output is, so a
    // listener to outputWritten no longer finds the command pending.
    QCOMPARE(seen.mid(0, 3),
             (QStringList{QStringLiteral("changed, 1 pending"), QStringLiteral("sent DA"),
                          QStringLiteral("changed, 0 pending")}));
    QVERIFY2(seen[3].startsWith(QStringLiteral("output ") + output), qPrintable(seen[3]));
}

void TstTerminalCommands::modelDroppedAsItsCommandGoesOut() {
    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"DA-ANSWER","message":null})"));
    m_provider->insertAtCursor(QStringLiteral("DA"));
    // A listener that closes the area the command was typed in, at once.
    connect(m_provider.get(), &TerminalProvider::commandSent, this,
            [this] { delete m_provider.release(); });
    // Becomes null by itself when the model is destroyed, which makes the deletion visible to the
    // test.
    QPointer<TerminalProvider> model(m_provider.get());

    // The signal fires inside this call, so the model is gone before the call returns. The task
    // has to finish without touching it again.
    QCoro::Task<void> sending = model->sendCommand();
    QVERIFY(!model);
    QCoro::waitFor(std::move(sending));

    // The request had started and still arrives; its answer, with no model
    // left, is dropped.
    QTRY_COMPARE(requestsTo(*m_server, "command").size(), 1);
}

// Runs the tests with an event loop but no GUI; the moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstTerminalCommands)
#include "tst_terminal_commands.moc"
