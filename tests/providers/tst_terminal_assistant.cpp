/*
 * Runs chat turns and direct commands of the session model against a scripted local gateway and
 * checks what they leave behind: screen text, cursor, notifications, scroll requests, history and
 * the HTTP requests that arrived. Setup gives every test function and data row an open session
 * "S1", a chat configuration and a standard command answer. A typical test scripts the gateway,
 * types a screen, takes its baselines and then waits for the returned task, so that setup and
 * typing stay out of the counts. Display commands in a reply are sent at once, while others are
 * left behind the prompt for the operator's Enter.
 */
#include "provider_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace providertest;
using testsupport::TestGatewayServer;

namespace {
// These values travel to the gateway inside the chat request's body, and
// requestCarriesScreenEndingWithEcho compares them byte for byte, so a change here must be
// repeated there.
LlmConfig testConfig() {
    return LlmConfig(QStringLiteral("https://llm.example/v1"), QStringLiteral("sk-test-key"),
                     QStringLiteral("m1"));
}

// Empty parts are kept, so a stray blank line or a trailing line break shows up as an extra entry
// in the comparison.
QStringList linesOf(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

// Lines ending in "*" are compared as prefixes: the wording of transport and
// parse errors belongs to the clients.
bool linesMatch(const QStringList& actual, const QStringList& expected) {
    // Checked first because the loop indexes both lists with one counter; it also makes a surplus
    // or lost line a mismatch.
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const QString& want = expected[i];
        // "ab*" accepts "abc" and also plain "ab", since the star itself is chopped off before the
        // prefix test.
        const bool ok = want.endsWith(QLatin1Char('*')) ? actual[i].startsWith(want.chopped(1))
                                                        : actual[i] == want;
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

// Qt Test finds the tests through the private slots: a slot named like another plus "_data" fills
// that one's table, and the slot then runs once per row.
class TstTerminalAssistant : public QObject {
    Q_OBJECT

private slots:
    // Called by Qt Test before each data row as well as before each plain test, so no row sees the
    // screen, history or scripted replies of another.
    void init();
    void cleanup();

    void replyWritten_data();
    void replyWritten();
    void requestCarriesScreenEndingWithEcho();
    void withoutConfiguration();
    void commandsWhileNotConnected();
    void replyRunningClear();
    void commandsRecordedExactlyAsSent();
    void directCommand_data();
    void directCommand();
    void directCommandWithoutSession();
    void echoLinesAreNotifiedWhenWritten();
    void toggleAiMode();

private:
    // Declared before the model, so that even without cleanup() the members' destruction order
    // would drop the model first.
    std::unique_ptr<TestGatewayServer> m_server;
    std::unique_ptr<TerminalProvider> m_provider;
};

void TstTerminalAssistant::init() {
    // The server has to exist before the model, which is built with its address, and the session
    // must be open before a test can send commands.
    m_server = std::make_unique<TestGatewayServer>();
    QVERIFY(m_server->isValid());
    m_provider = makeProvider(m_server->baseUrl());
    QVERIFY(openSession(*m_provider, *m_server));
    m_provider->setLlmConfig(testConfig());
    QVERIFY(m_provider->chatApiClient());
    // The answer to every command unless a test scripts the same path again, as directCommand
    // does; the "OUT" lines in the table below come from here.
    m_server->reply("POST", apiPath("command"), json(R"({"success":true,"text":"OUT"})"));
}

void TstTerminalAssistant::cleanup() {
    // Reverse of the order in init(): the model goes while the server it talks to still exists.
    m_provider.reset();
    m_server.reset();
}

// (status, content type, body) of the assistant's reply -> the lines written
// below the request, the notifications and the scroll requests of the turn.
void TstTerminalAssistant::replyWritten_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");
    // The turn's end plus one per command run.
    QTest::addColumn<int>("steps");
    // In these rows this is the number of commands run, but at least 1: two answers give 2, a turn
    // that runs nothing still scrolls once.
    QTest::addColumn<int>("ticks");

    const QByteArray jsonType = "application/json";
    // The typed line and its echo stand above whatever the reply adds; rows start with them
    // because the test compares the whole screen.
    const QStringList head{QStringLiteral("> find flights"), QStringLiteral("> [AI] find flights")};

    // Two bare prompts end the list: the answer to "DA" brings its own, and the end of the turn
    // adds another.
    QTest::newRow("commands with explanation")
        << 200 << jsonType
        << QByteArray(R"({"type":"commands","commands":["AV PEKSHA","DA"],"explanation":"查询"})")
        << head + QStringList{"[AI] 查询", "> AV PEKSHA", "OUT", "> ", "> DA", "OUT", "> ", "> "}
        << 3 << 2;
    QTest::newRow("commands without explanation")
        << 200 << jsonType << QByteArray(R"({"type":"commands","commands":["DA"]})")
        << head + QStringList{"> DA", "OUT", "> ", "> "} << 2 << 1;
    // A null explanation counts as none, so no "[AI]" line is written for it.
    QTest::newRow("commands with null explanation")
        << 200 << jsonType
        << QByteArray(R"({"type":"commands","commands":["DA"],"explanation":null})")
        << head + QStringList{"> DA", "OUT", "> ", "> "} << 2 << 1;
    // Not a display command: it waits behind the prompt, in its text form.
    QTest::newRow("non-string command in its text form")
        << 200 << jsonType << QByteArray(R"({"type":"commands","commands":[12]})")
        << head + QStringList{"> 12"} << 1 << 1;
    QTest::newRow("record change waits for Enter")
        << 200 << jsonType
        << QByteArray(R"({"type":"commands","commands":["XE 2"],"explanation":"取消第 2 项"})")
        << head + QStringList{"[AI] 取消第 2 项", "> XE 2"} << 1 << 1;
    // "DA" would be a display command, but behind the waiting "XE 2" it is neither written nor
    // sent. No closing prompt follows, because the waiting command already occupies it.
    QTest::newRow("display runs, the change and all after it wait")
        << 200 << jsonType
        << QByteArray(R"({"type":"commands","commands":["AV PEKSHA","XE 2","DA"]})")
        << head + QStringList{"> AV PEKSHA", "OUT", "> ", "> XE 2"} << 2 << 1;
    QTest::newRow("end of transaction waits")
        << 200 << jsonType << QByteArray(R"({"type":"commands","commands":["@"]})")
        << head + QStringList{"> @"} << 1 << 1;
    QTest::newRow("empty commands")
        << 200 << jsonType << QByteArray(R"({"type":"commands","commands":[]})")
        << head + QStringList{"> "} << 1 << 1;
    QTest::newRow("absent commands") << 200 << jsonType << QByteArray(R"({"type":"commands"})")
                                     << head + QStringList{"> "} << 1 << 1;
    QTest::newRow("question with missing")
        << 200 << jsonType
        << QByteArray(R"({"type":"question","message":"哪天?","missing":["date","city"]})")
        << head + QStringList{"[AI 需要信息] 哪天?", "缺少: date, city", "> "} << 1 << 1;
    // The collected values are accepted but not written to the screen.
    QTest::newRow("question without missing")
        << 200 << jsonType
        << QByteArray(R"({"type":"question","message":"哪天?","collected":{"from":"PEK"}})")
        << head + QStringList{"[AI 需要信息] 哪天?", "> "} << 1 << 1;
    QTest::newRow("question with empty missing and no message")
        << 200 << jsonType << QByteArray(R"({"type":"question","missing":[]})")
        << head + QStringList{"[AI 需要信息] ", "> "} << 1 << 1;
    QTest::newRow("explain") << 200 << jsonType
                             << QByteArray(R"({"type":"explain","message":"AV 查询座位"})")
                             << head + QStringList{"[AI] AV 查询座位", "> "} << 1 << 1;
    // Inside the raw literal \r\n is a JSON escape; once parsed it becomes a single line break,
    // and the label stands on the first line only.
    QTest::newRow("explain with multi-line message")
        << 200 << jsonType << QByteArray(R"({"type":"explain","message":"a\r\nb"})")
        << head + QStringList{"[AI] a", "b", "> "} << 1 << 1;
    // The type that came in is not echoed: "chitchat" is reported as "unknown".
    QTest::newRow("unknown type") << 200 << jsonType
                                  << QByteArray(R"({"type":"chitchat","message":"hi"})")
                                  << head + QStringList{"[AI] 未知响应类型: unknown", "> "} << 1
                                  << 1;
    QTest::newRow("error type from the service is unknown")
        << 200 << jsonType << QByteArray(R"({"type":"error","message":"boom"})")
        << head + QStringList{"[AI] 未知响应类型: unknown", "> "} << 1 << 1;
    QTest::newRow("status 500") << 500 << QByteArray("text/plain") << QByteArray("oops")
                                << head + QStringList{"[AI 错误] HTTP 500: oops", "> "} << 1 << 1;
    // An array where an object belongs rejects the whole reply, so the message "x" does not reach
    // the screen either.
    QTest::newRow("collected array invalidates the reply")
        << 200 << jsonType << QByteArray(R"({"type":"question","message":"x","collected":[]})")
        << head + QStringList{"[AI 错误] 请求失败: *", "> "} << 1 << 1;
    QTest::newRow("non-JSON body") << 200 << jsonType << QByteArray("<html>")
                                   << head + QStringList{"[AI 错误] 请求失败: *", "> "} << 1 << 1;
    QTest::newRow("missing type") << 200 << jsonType << QByteArray(R"({"message":"x"})")
                                  << head + QStringList{"[AI 错误] 请求失败: *", "> "} << 1 << 1;
}

void TstTerminalAssistant::replyWritten() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    QFETCH(int, steps);
    QFETCH(int, ticks);

    // json() sets status and body but not the content type, which the status 500 row needs as
    // plain text.
    testsupport::ScriptedReply reply = json(body, status);
    reply.contentType = contentType;
    m_server->reply("POST", apiPath("chat"), reply);
    typeScreen(*m_provider, QStringLiteral("> find flights"), 14);
    // Baselines are taken after typing, since the edits in typeScreen would otherwise be counted
    // as part of the turn.
    const qint64 tick = m_provider->scrollToCursorTick();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("find flights")));

    const QStringList actual = linesOf(m_provider->terminalContent());
    QVERIFY2(linesMatch(actual, lines),
             qPrintable(QStringLiteral("got:\n%1\nwanted:\n%2")
                            .arg(actual.join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')))));
    // The cursor must end behind the last character, so that Enter takes up a command left waiting
    // there.
    QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    // The echo when the request goes out, each command's echo and answer, the end.
    QCOMPARE(changed.count(), 2 * steps);
    QCOMPARE(m_provider->scrollToCursorTick(), tick + ticks);
    QCOMPARE(requestsTo(*m_server, "chat").size(), 1);
    QCOMPARE(requestsTo(*m_server, "command").size(), steps - 1);
    QVERIFY(m_provider->pendingCommands().isEmpty());
}

void TstTerminalAssistant::requestCarriesScreenEndingWithEcho() {
    m_server->reply("POST", apiPath("chat"), json(R"({"type":"explain","message":"ok"})"));
    typeScreen(*m_provider, QStringLiteral("> 北京到上海"), 7);
    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("北京到上海")));

    const auto sent = requestsTo(*m_server, "chat");
    QCOMPARE(sent.size(), 1);
    // A byte comparison also fixes the order of the keys and the unescaped UTF-8 text. The \n in
    // the raw literal is the two-character JSON escape, not a line break.
    QCOMPARE(sent.first().body,
             QByteArray(R"({"message":"北京到上海","session_id":"S1","llm":{"base_url":)"
                        R"("https://llm.example/v1","api_key":"sk-test-key","model":"m1"},)"
                        R"("orvex_output":"> 北京到上海\n> [AI] 北京到上海"})"));
}

void TstTerminalAssistant::withoutConfiguration() {
    // A second server and model are needed because init() has already configured the shared one.
    // No session is opened here, so the request count starts from nothing.
    TestGatewayServer server;
    const auto provider = makeProvider(server.baseUrl());
    QVERIFY(!provider->llmConfig());
    typeScreen(*provider, QStringLiteral("> hi"), 4);
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(provider->sendChatMessage(QStringLiteral("hi")));

    // Without a configuration the request gets no "> [AI] hi" echo; the notice follows the typed
    // line directly, in a single notification.
    QCOMPARE(provider->terminalContent(),
             QStringLiteral("> hi\n[AI] 未配置 LLM，请先在设置中配置\n> "));
    QCOMPARE(provider->scrollToCursorTick(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(server.requestCount(), 0);
}

void TstTerminalAssistant::commandsWhileNotConnected() {
    m_server->reply("POST", apiPath("disconnect"), json("{}"));
    QCoro::waitFor(m_provider->disconnect());
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["AV PEKSHA","DA"],"explanation":"E"})"));
    typeScreen(*m_provider, QStringLiteral("> hi"), 4);
    m_server->clearRequests();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("hi")));

    // The explanation is still written, but the commands are dropped altogether: they are not left
    // behind the prompt either.
    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> hi\n> [AI] hi\n[AI] E\n> "));
    QCOMPARE(changed.count(), 2); // the echo, the end
    QVERIFY(m_provider->commandHistory().isEmpty());
    QCOMPARE(requestsTo(*m_server, "command").size(), 0);
    const auto chat = requestsTo(*m_server, "chat");
    QCOMPARE(chat.size(), 1);
    // Chat works without a session; the field then carries a fixed word instead of being left out.
    QCOMPARE(field(jsonBody(chat.first()), "session_id"), QStringLiteral("no-session"));
}

// Clearing the screen is not a display: "cp" waits like any other change,
// and Enter on it clears.
void TstTerminalAssistant::replyRunningClear() {
    m_server->reply("POST", apiPath("chat"), json(R"({"type":"commands","commands":["cp"]})"));
    // Offset 14 is the end of the text: 4 for "old" and its line break, 10 for "> clear it".
    typeScreen(*m_provider, QStringLiteral("old\n> clear it"), 14);
    const qint64 nonce = m_provider->terminalClearNonce();

    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("clear it")));

    QCOMPARE(m_provider->terminalContent(),
             QStringLiteral("old\n> clear it\n> [AI] clear it\n> cp"));
    QCOMPARE(m_provider->terminalClearNonce(), nonce);
    QVERIFY(m_provider->commandHistory().isEmpty());

    // Works without moving the cursor, because the turn left it right behind the waiting "cp".
    QCoro::waitFor(m_provider->sendCommand());

    QCOMPARE(m_provider->terminalContent(), QStringLiteral("> "));
    QCOMPARE(m_provider->terminalClearNonce(), nonce + 1);
    QCOMPARE(m_provider->commandHistory(), QStringList{QStringLiteral("cp")});
    QCOMPARE(requestsTo(*m_server, "command").size(), 0);
}

void TstTerminalAssistant::commandsRecordedExactlyAsSent() {
    // Blanks around a command and its lower case do not keep it from being recognised as a display
    // command: all three run without Enter.
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["  av pek  "," da","rtB8LXX8 "]})"));
    typeScreen(*m_provider, QStringLiteral("> go"), 4);

    QCoro::waitFor(m_provider->sendChatMessage(QStringLiteral("go")));

    const QStringList expected{QStringLiteral("  av pek  "), QStringLiteral(" da"),
                               QStringLiteral("rtB8LXX8 ")};
    QCOMPARE(m_provider->commandHistory(), expected);
    const auto sent = requestsTo(*m_server, "command");
    QCOMPARE(sent.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(field(jsonBody(sent[i]), "cmd"), expected[i]);
    // The echo is the prompt plus the untouched command, so the first one shows three blanks after
    // ">": one from the prompt, two of its own.
    QCOMPARE(linesOf(m_provider->terminalContent()),
             (QStringList{"> go", "> [AI] go", ">   av pek  ", "OUT", "> ", ">  da", "OUT", "> ",
                          "> rtB8LXX8 ", "OUT", "> ", "> "}));
}

void TstTerminalAssistant::directCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // One character over the 80 at which AV output is wrapped, so exactly one "a" falls to a
    // second line.
    const QString l81 = QString(81, QLatin1Char('a'));
    QTest::newRow("output at the end, text after the cursor stays")
        << "DA" << QByteArray(R"({"success":true,"text":"OK\r\n"})") << "> A\nB\n> DA\nOK\n> ";
    QTest::newRow("AV output wrapped") << "AV PEK"
                                       << "{\"success\":true,\"text\":\"" + l81.toLatin1() + "\"}"
                                       << "> A\nB\n> AV PEK\n" + QString(80, 'a') + "\na\n> ";
    QTest::newRow("empty output") << "DA" << QByteArray(R"({"success":true,"text":""})")
                                  << "> A\nB\n> DA\n> ";
    QTest::newRow("failure without message")
        << "XX" << QByteArray(R"({"success":false})") << "> A\nB\n> XX\nERROR: Command failed\n> ";
    QTest::newRow("failure with message")
        << "XX" << QByteArray(R"({"success":false,"message":"NO"})")
        << "> A\nB\n> XX\nERROR: NO\n> ";
}

void TstTerminalAssistant::directCommand() {
    QFETCH(QString, command);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->reply("POST", apiPath("command"), json(body));
    // The cursor sits inside the prompt of the first line on purpose: a direct command ignores it
    // and writes at the end of the text.
    typeScreen(*m_provider, QStringLiteral("> A\nB"), 1);
    const qint64 tick = m_provider->scrollToCursorTick();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(m_provider->sendDirectCommand(command));

    QCOMPARE(m_provider->terminalContent(), expected);
    QCOMPARE(m_provider->cursorOffset(), expected.size());
    QCOMPARE(changed.count(), 2); // the echo with the pending command, the answer
    QCOMPARE(m_provider->scrollToCursorTick(), tick + 1);
    QCOMPARE(m_provider->commandHistory(), QStringList{command});
}

// Views follow the text through notifications; an echo written before the
// wait must be announced then, not only with the answer.
void TstTerminalAssistant::echoLinesAreNotifiedWhenWritten() {
    // The delays hold each wait open long enough for the checks between echo and answer; with
    // instant replies the polling below could miss the state with two notifications.
    m_server->reply("POST", apiPath("chat"),
                    json(R"({"type":"commands","commands":["DA"]})", 200, 300ms));
    m_server->reply("POST", apiPath("command"),
                    json(R"({"success":true,"text":"OK"})", 200, 300ms));
    typeScreen(*m_provider, QStringLiteral("> hi"), 4);
    QStringList seen;
    QObject::connect(m_provider.get(), &TerminalProvider::changed, m_provider.get(),
                     [&] { seen << m_provider->terminalContent(); });

    // The task runs up to its first wait inside this call, so the echo can be checked before any
    // event is processed.
    auto turn = m_provider->sendChatMessage(QStringLiteral("hi"), 0);
    QCOMPARE(seen, QStringList{QStringLiteral("> hi\n> [AI] hi")});
    QCOMPARE(m_provider->pendingCommands().size(), 1);
    QCOMPARE(m_provider->pendingCommands().first().command, QStringLiteral("[AI] hi"));
    QVERIFY(m_provider->isLinePending(4)); // the typed request's line

    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen.last(), QStringLiteral("> hi\n> [AI] hi\n> DA"));
    QCOMPARE(m_provider->pendingCommands().size(), 1);
    QCOMPARE(m_provider->pendingCommands().first().command, QStringLiteral("DA"));
    // "> hi" and its break take 5 characters, "> [AI] hi" and its break 10, so the prompt of "DA"
    // stands at 15.
    QCOMPARE(m_provider->pendingCommands().first().promptOffset, 15);
    QVERIFY(!m_provider->isLinePending(4));

    QCoro::waitFor(std::move(turn));
    QVERIFY(m_provider->pendingCommands().isEmpty());
    // Two echoes, the answer to "DA" and the end of the turn.
    QCOMPARE(seen.size(), 4);
}

void TstTerminalAssistant::directCommandWithoutSession() {
    m_server->reply("POST", apiPath("disconnect"), json("{}"));
    QCoro::waitFor(m_provider->disconnect());
    m_server->clearRequests();
    const QString screen = m_provider->terminalContent();
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

    // Without a session the command leaves no trace at all, not even an echo or a history entry.
    QCoro::waitFor(m_provider->sendDirectCommand(QStringLiteral("DA")));

    QCOMPARE(m_provider->terminalContent(), screen);
    QCOMPARE(changed.count(), 0);
    QVERIFY(m_provider->commandHistory().isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
}

void TstTerminalAssistant::toggleAiMode() {
    QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);
    // The mode starts switched off, and each switch notifies once.
    m_provider->toggleAiMode();
    QVERIFY(m_provider->aiMode());
    m_provider->toggleAiMode();
    QVERIFY(!m_provider->aiMode());
    QCOMPARE(changed.count(), 2);
}

// Provides an event loop without a GUI, which the network replies and timers need. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstTerminalAssistant)
#include "tst_terminal_assistant.moc"
