// The session model's gateway sessions through its face: a disconnect resets
// only the session it closed, and no session opened for the model is left
// open at the gateway.
#include "providers/provider_fixture.h"
#include "support/simulator_process.h"

#include <QCoroTask>
#include <QTest>

using namespace providertest;
using namespace std::chrono_literals;

namespace {

// Waits until the simulator has logged `text` (it logs after answering).
bool simulatorLogged(testsupport::SimulatorProcess& simulator, const QByteArray& text) {
    QByteArray log;
    for (int i = 0; i < 100; ++i) {
        log += simulator.stderrText();
        if (log.contains(text))
            return true;
        QTest::qWait(20);
    }
    return false;
}

QByteArray tag(const QString& sessionId) {
    const QByteArray id = sessionId.toUtf8();
    return "session=" + id.left(8) + (id.size() > 8 ? "..." : "");
}

} // namespace

class TstGatewaySession : public QObject {
    Q_OBJECT

private slots:
    void slowDisconnectLeavesTheSessionOpenedMeanwhile();
    void connectAnsweredAfterTheModelWentIsClosed();
};

// Disconnect, then connect again while the slow /disconnect is out.
void TstGatewaySession::slowDisconnectLeavesTheSessionOpenedMeanwhile() {
    testsupport::SimulatorProcess simulator;
    QVERIFY2(simulator.start({QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--disconnect-delay"), QStringLiteral("700")}),
             "the gateway simulator did not start");
    const auto model = makeProvider(simulator.base());
    model->setConnectionParams(QStringLiteral("10.0.0.5"), 350, QStringLiteral("demo"),
                               QStringLiteral("demo123"), false);
    QVERIFY(QCoro::waitFor(model->connect()));
    const QString first = *model->sessionId();

    QCoro::Task<void> disconnecting = model->disconnect();
    QVERIFY(QCoro::waitFor(model->connect()));
    const QString second = *model->sessionId();
    QVERIFY(second != first);
    QCoro::waitFor(std::move(disconnecting));

    // The first session's answer leaves the second one alone: still open here,
    // and no "Disconnected" under its prompt.
    QVERIFY(simulatorLogged(simulator, tag(first) + " closed"));
    QVERIFY(model->isConnected());
    QCOMPARE(*model->sessionId(), second);
    QVERIFY2(model->terminalContent().endsWith(QStringLiteral("\n> ")),
             qPrintable(model->terminalContent()));

    // Still open at the gateway too: a command on it is answered.
    model->insertAtCursor(QStringLiteral("DA"));
    QCoro::waitFor(model->sendCommand());
    QVERIFY2(!model->terminalContent().contains(QStringLiteral("ERROR: ")),
             qPrintable(model->terminalContent()));

    // And it is the one the next disconnect closes.
    QCoro::waitFor(model->disconnect());
    QVERIFY(!model->isConnected());
    QVERIFY(model->terminalContent().endsWith(QStringLiteral("\nDisconnected")));
    QVERIFY(simulatorLogged(simulator, tag(second) + " closed"));
}

// The window closes while a connect is out: the session the gateway opens
// for it is closed when the answer comes, not left open.
void TstGatewaySession::connectAnsweredAfterTheModelWentIsClosed() {
    testsupport::TestGatewayServer server;
    server.reply("POST", apiPath("connect"),
                 json(R"({"success":true,"session_id":"LATE1"})", 200, 300ms));
    server.reply("POST", apiPath("disconnect"), json(R"({"success":true})"));
    {
        const auto model = makeProvider(server.baseUrl());
        model->connect(); // not awaited: the model goes while it is out
        QTRY_COMPARE(requestsTo(server, "connect").size(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(server, "disconnect").size(), 1, 5000);
    QCOMPARE(field(jsonBody(requestsTo(server, "disconnect").first()), "session_id"),
             QStringLiteral("LATE1"));
}

QTEST_GUILESS_MAIN(TstGatewaySession)
#include "tst_gateway_session.moc"
