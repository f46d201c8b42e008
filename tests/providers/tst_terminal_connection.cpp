/*
 * Runs TerminalProvider's connect, disconnect and parameter calls against a local test server that
 * plays the gateway. A connection test registers canned answers by method and path, builds a
 * provider on the server's base URL, brings it into a starting state and runs the coroutine to its
 * end with QCoro::waitFor. It then checks the screen text, the session state, the number of
 * changed notifications or the requests the server recorded. Signal spies are created after the
 * set-up, because setting parameters or opening a session would otherwise add to their counts.
 */
#include "provider_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace providertest;
using testsupport::TestGatewayServer;

// Every test builds its own provider, so no session, screen or parameter carries over and the
// tests can run in any order. Qt Test pairs a slot with the slot of the same name plus _data and
// runs it once per row.
class TstTerminalConnection : public QObject {
    Q_OBJECT

private slots:
    void connectReport_data();
    void connectReport();
    void connectSendsCurrentParameters();
    void bannerTimeOutLeavesItOut();
    void connectAgainClosesTheReplacedSession();
    void failedConnectClosesTheDroppedSession();
    void connectingIsVisibleWhileItRuns();
    void unreachableGatewayClosesEarlierSession();
    void disconnectClosesSession();
    void disconnectWithoutSession();
    void disconnectWhileUnreachable();
    void setConnectionParams_data();
    void setConnectionParams();
};

// (connect answer, banner answer) -> the screen, the result and the state.
void TstTerminalConnection::connectReport_data() {
    QTest::addColumn<QString>("screenBefore");
    QTest::addColumn<int>("connectStatus");
    QTest::addColumn<QByteArray>("connectBody");
    QTest::addColumn<int>("adStatus");
    QTest::addColumn<QByteArray>("adBody");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("connected");

    const QByteArray ok = R"({"success":true,"session_id":"S1"})";
    // What a successful connect writes before the banner. The banner follows, then a line feed if
    // it has text without one at its end, then the prompt "> ", so the user can type at once.
    const QString report = QStringLiteral("Connected to 10.0.0.5:9000\nSession: S1\n");
    QTest::newRow("empty banner") << "" << 200 << ok << 200 << QByteArray(R"({"content":""})")
                                  << report + "> " << true;
    QTest::newRow("banner") << "" << 200 << ok << 200 << QByteArray(R"({"content":"WELCOME"})")
                            << report + "WELCOME\n> " << true;
    QTest::newRow("banner keeps its carriage returns")
        << "" << 200 << ok << 200 << QByteArray(R"({"content":"A\r\nB\rC"})")
        << report + "A\r\nB\rC\n> " << true;
    // "W\n" already ends its line, so the prompt follows directly. A second line feed would leave
    // an empty line above it.
    QTest::newRow("banner ending with a line feed")
        << "" << 200 << ok << 200 << QByteArray(R"({"content":"W\n"})") << report + "W\n> " << true;
    QTest::newRow("banner long lines not wrapped")
        << "" << 200 << ok << 200 << "{\"content\":\"" + QByteArray(100, 'b') + "\"}"
        << report + QString(100, QLatin1Char('b')) + "\n> " << true;
    // The banner is optional: a failed request, a null or an empty content gives the same screen
    // as no banner, and the session stays open.
    QTest::newRow("banner request fails")
        << "" << 200 << ok << 404 << QByteArray("nope") << report + "> " << true;
    QTest::newRow("banner null") << "" << 200 << ok << 200 << QByteArray(R"({"content":null})")
                                 << report + "> " << true;
    // The old text "> AV" does not end in a line feed, so one is put in front of the report. On an
    // empty screen no such line feed appears.
    QTest::newRow("report below existing text")
        << "> AV" << 200 << ok << 200 << QByteArray(R"({"content":""})") << "> AV\n" + report + "> "
        << true;
    // A session id is needed for every later call, so success without one counts as a failed
    // connect. The WELCOME answer is on offer only to show that it is not fetched or displayed.
    QTest::newRow("success without session id")
        << "" << 200 << QByteArray(R"({"success":true})") << 200
        << QByteArray(R"({"content":"WELCOME"})") << "ERROR: Connection failed" << false;
    QTest::newRow("failure without message")
        << "" << 200 << QByteArray(R"({"success":false})") << 200 << QByteArray("{}")
        << "ERROR: Connection failed" << false;
    // The gateway's own message replaces the general text "Connection failed" when there is one,
    // and a failure ends without a new prompt.
    QTest::newRow("failure with message")
        << "> X" << 200 << QByteArray(R"({"success":false,"message":"bad password"})") << 200
        << QByteArray("{}") << "> X\nERROR: bad password" << false;
    QTest::newRow("status 500") << "" << 500 << QByteArray("oops") << 200 << QByteArray("{}")
                                << "ERROR: HTTP 500: oops" << false;
}

void TstTerminalConnection::connectReport() {
    QFETCH(QString, screenBefore);
    QFETCH(int, connectStatus);
    QFETCH(QByteArray, connectBody);
    QFETCH(int, adStatus);
    QFETCH(QByteArray, adBody);
    QFETCH(QString, expected);
    QFETCH(bool, connected);

    TestGatewayServer server;
    server.reply("POST", apiPath("connect"), json(connectBody, connectStatus));
    server.reply("GET", apiPath("ad"), json(adBody, adStatus));
    const auto provider = makeProvider(server.baseUrl());
    provider->setConnectionParams(QStringLiteral("10.0.0.5"), 9000, QStringLiteral("op"),
                                  QStringLiteral("pw"), false);
    typeScreen(*provider, screenBefore, 0);
    // Created after the parameters and the screen are set, so that it counts only what connect
    // sends.
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);

    const bool result = QCoro::waitFor(provider->connect());

    QCOMPARE(result, connected);
    QCOMPARE(provider->isConnected(), connected);
    // The session id and the connected state must agree: a failed connect may not leave an id
    // behind.
    QCOMPARE(provider->sessionId().has_value(), connected);
    if (connected)
        QCOMPARE(*provider->sessionId(), QStringLiteral("S1"));
    QCOMPARE(provider->terminalContent(), expected);
    // The cursor ends behind the last character in success and failure alike, which is where the
    // next typed text belongs.
    QCOMPARE(provider->cursorOffset(), expected.size());
    // One when the connect starts (screens disable their connect buttons), one with the result.
    QCOMPARE(changed.count(), 2);
    QVERIFY(!provider->isConnecting());
    // The banner is asked for only once a session is open.
    QCOMPARE(requestsTo(server, "ad").size(), connected ? 1 : 0);
}

void TstTerminalConnection::connectSendsCurrentParameters() {
    TestGatewayServer server;
    server.reply("POST", apiPath("connect"), json(R"({"success":true,"session_id":"S9"})"));
    server.reply("GET", apiPath("ad"), json(R"({"content":""})"));
    const auto provider = makeProvider(server.baseUrl());
    provider->setConnectionParams(QStringLiteral(" https://GW1.example:8443/x "), 23,
                                  QStringLiteral("op 1"), QStringLiteral("pä"), true);
    QVERIFY(QCoro::waitFor(provider->connect()));
    const auto sent = requestsTo(server, "connect");
    QCOMPARE(sent.size(), 1);
    // Compared as raw bytes, so the order of the fields, the UTF-8 form of "pä" and the types
    // count too: port is a number and ssl a boolean, not strings.
    QCOMPARE(sent.first().body,
             QByteArray(R"({"host":"gw1.example","port":23,"username":"op 1","password":"pä",)"
                        R"("ssl":true})"));
    QVERIFY(
        provider->terminalContent().startsWith(QStringLiteral("Connected to gw1.example:23\n")));
}

void TstTerminalConnection::bannerTimeOutLeavesItOut() {
    TestGatewayServer server;
    server.reply("POST", apiPath("connect"), json(R"({"success":true,"session_id":"S1"})"));
    // The answer is held back for 3s, far longer than the 150ms the provider is built with, so the
    // connect has to go on before LATE can arrive.
    server.reply("GET", apiPath("ad"), json(R"({"content":"LATE"})", 200, 3s));
    const auto provider = makeProvider(server.baseUrl(), 150ms);
    provider->setConnectionParams(QStringLiteral("10.0.0.5"), 9000, {}, {}, false);

    QVERIFY(QCoro::waitFor(provider->connect()));
    QCOMPARE(provider->terminalContent(),
             QStringLiteral("Connected to 10.0.0.5:9000\nSession: S1\n> "));
}

// A second connect opens another session and closes the first at the
// gateway, in the background and without a line on the screen.
void TstTerminalConnection::connectAgainClosesTheReplacedSession() {
    TestGatewayServer server;
    // The slow answer keeps the closing of S1 unfinished for a while after the second connect
    // returns, which gives a late effect on the screen the chance to show.
    server.reply("POST", apiPath("disconnect"), json("{}", 200, 200ms));
    const auto provider = makeProvider(server.baseUrl());
    QVERIFY(openSession(*provider, server, "S1"));
    // Registered after openSession, so that the first connect gets S1 and the second one S2.
    server.reply("POST", apiPath("connect"), json(R"({"success":true,"session_id":"S2"})"));

    QVERIFY(QCoro::waitFor(provider->connect()));

    QCOMPARE(*provider->sessionId(), QStringLiteral("S2"));
    // The closing request runs in the background and may not have reached the server yet, so the
    // check is repeated while events are processed.
    QTRY_COMPARE(requestsTo(server, "disconnect").size(), 1);
    QCOMPARE(field(jsonBody(requestsTo(server, "disconnect").first()), "session_id"),
             QStringLiteral("S1"));
    // connect did not wait for it, and nothing of it reaches the screen.
    QVERIFY(!provider->terminalContent().contains(QStringLiteral("Disconnected")));
    const QString screen = provider->terminalContent();
    // Twice the 200ms delay of the disconnect answer: by then it has come in, and the screen and
    // the new session must be untouched by it.
    QTest::qWait(400);
    QCOMPARE(provider->terminalContent(), screen);
    QVERIFY(provider->isConnected());
}

// A failed connect forgets the open session; the gateway is told so.
void TstTerminalConnection::failedConnectClosesTheDroppedSession() {
    TestGatewayServer server;
    server.reply("POST", apiPath("disconnect"), json("{}"));
    const auto provider = makeProvider(server.baseUrl());
    QVERIFY(openSession(*provider, server, "S1"));
    // From here on the gateway refuses, while S1 is still open in the provider.
    server.reply("POST", apiPath("connect"), json(R"({"success":false,"message":"no"})"));

    QVERIFY(!QCoro::waitFor(provider->connect()));

    QVERIFY(!provider->sessionId());
    QTRY_COMPARE(requestsTo(server, "disconnect").size(), 1);
    QCOMPARE(field(jsonBody(requestsTo(server, "disconnect").first()), "session_id"),
             QStringLiteral("S1"));
    // The prompt left by openSession, then only the error. The background closing of S1 adds no
    // "Disconnected" line.
    QCOMPARE(provider->terminalContent(), QStringLiteral("> \nERROR: no"));
}

void TstTerminalConnection::connectingIsVisibleWhileItRuns() {
    TestGatewayServer server;
    server.reply("POST", apiPath("connect"),
                 json(R"({"success":true,"session_id":"S1"})", 200, 200ms));
    server.reply("GET", apiPath("ad"), json(R"({"content":""})"));
    const auto provider = makeProvider(server.baseUrl());
    QVERIFY(!provider->isConnecting());
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);

    // The coroutine runs up to its first wait before it returns the task, so the first
    // notification and the connecting state are visible without any event processing.
    auto connecting = provider->connect();
    QCOMPARE(changed.count(), 1);
    QVERIFY(provider->isConnecting());
    // The task can only be moved, not copied. Waiting for it also keeps the server and the
    // provider alive until the request is over.
    QVERIFY(QCoro::waitFor(std::move(connecting)));
    QVERIFY(!provider->isConnecting());
    QCOMPARE(requestsTo(server, "disconnect").size(), 0); // nothing was replaced
}

void TstTerminalConnection::unreachableGatewayClosesEarlierSession() {
    // Held by pointer so that the gateway can vanish in the middle of the test; after the reset
    // nothing listens at the provider's address.
    auto server = std::make_unique<TestGatewayServer>();
    const auto provider = makeProvider(server->baseUrl());
    QVERIFY(openSession(*provider, *server));
    server.reset();
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);

    QVERIFY(!QCoro::waitFor(provider->connect()));

    QVERIFY(!provider->isConnected());
    QVERIFY(!provider->sessionId());
    const QStringList lines = provider->terminalContent().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("> "));
    // Only the start is compared, since the rest is the network error's text, which differs
    // between systems.
    QVERIFY2(lines[1].startsWith(QStringLiteral("ERROR: Connection failed: ")),
             qPrintable(lines[1]));
    QCOMPARE(changed.count(), 2);
}

void TstTerminalConnection::disconnectClosesSession() {
    TestGatewayServer server;
    server.reply("POST", apiPath("disconnect"), json("{}"));
    const auto provider = makeProvider(server.baseUrl());
    QVERIFY(openSession(*provider, server, "S7"));
    typeScreen(*provider, QStringLiteral("> AV"), 1);
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);

    QCoro::waitFor(provider->disconnect());

    // The typed text stays, the message goes to the end on its own line, and no prompt follows
    // because there is no session to type into.
    QCOMPARE(provider->terminalContent(), QStringLiteral("> AV\nDisconnected"));
    QCOMPARE(provider->cursorOffset(), provider->terminalContent().size());
    QVERIFY(!provider->isConnected());
    QVERIFY(!provider->sessionId());
    QCOMPARE(changed.count(), 1);
    const auto sent = requestsTo(server, "disconnect");
    QCOMPARE(sent.size(), 1);
    // The id must be taken before the provider forgets it, or the gateway could not tell which
    // session to close.
    QCOMPARE(sent.first().body, QByteArray(R"({"session_id":"S7"})"));
}

void TstTerminalConnection::disconnectWithoutSession() {
    TestGatewayServer server;
    const auto provider = makeProvider(server.baseUrl());
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);
    QCoro::waitFor(provider->disconnect());
    // No leading line feed, as the screen was empty. The user still gets the message and one
    // notification.
    QCOMPARE(provider->terminalContent(), QStringLiteral("Disconnected"));
    QCOMPARE(changed.count(), 1);
    // Without a session id there is nothing to close, so the gateway is not contacted at all.
    QCOMPARE(server.requestCount(), 0);
}

void TstTerminalConnection::disconnectWhileUnreachable() {
    auto server = std::make_unique<TestGatewayServer>();
    const auto provider = makeProvider(server->baseUrl());
    QVERIFY(openSession(*provider, *server));
    server.reset();
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);

    // The request cannot succeed, yet the session is dropped locally and the screen reads as after
    // a normal disconnect, without an error line.
    QCoro::waitFor(provider->disconnect());

    QVERIFY(!provider->isConnected());
    QVERIFY(!provider->sessionId());
    QCOMPARE(provider->terminalContent(), QStringLiteral("> \nDisconnected"));
    QCOMPARE(changed.count(), 1);
}

void TstTerminalConnection::setConnectionParams_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("storedHost");
    // Only the host part of a full address is stored; its 8443 does not replace the given port
    // 9000.
    QTest::newRow("url") << " https://10.0.0.5:8443/x " << qint64(9000) << "op"
                         << "10.0.0.5";
    // Without a scheme the text is kept as typed, including ":9000".
    QTest::newRow("host with port kept") << "10.0.0.5:9000" << qint64(9000) << "op"
                                         << "10.0.0.5:9000";
    // Zero and empty are stored as they are, not replaced by defaults.
    QTest::newRow("port 0 and empty user stored") << "gw" << qint64(0) << ""
                                                  << "gw";
}

void TstTerminalConnection::setConnectionParams() {
    QFETCH(QString, host);
    QFETCH(qint64, port);
    QFETCH(QString, username);
    QFETCH(QString, storedHost);
    // No request is made here, so any well-formed address will do.
    const auto provider = makeProvider(QStringLiteral("http://127.0.0.1:9/api/v1"));
    QSignalSpy changed(provider.get(), &TerminalProvider::changed);
    provider->setConnectionParams(host, port, username, QStringLiteral(" pw "), true);
    QCOMPARE(provider->host(), storedHost);
    QCOMPARE(provider->port(), port);
    QCOMPARE(provider->username(), username);
    // Blanks around a password may belong to it, so unlike the host it is not trimmed.
    QCOMPARE(provider->password(), QStringLiteral(" pw "));
    QVERIFY(provider->ssl());
    // Five values change but views hear of it once, so none of them sees a half-updated set.
    QCOMPARE(changed.count(), 1);
}

// The requests need an event loop but no display, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TstTerminalConnection)
#include "tst_terminal_connection.moc"
