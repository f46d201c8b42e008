#include <QCoroTask>
#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "support/test_gateway_server.h"
#include "workspace/shutdown_path.h"

using namespace std::chrono_literals;

namespace {

// Each /connect opens the next session, "S1", "S2", ..., after `connectDelay`.
void scriptGateway(testsupport::TestGatewayServer& gateway,
                   std::chrono::milliseconds connectDelay) {
    auto opened = std::make_shared<std::atomic<int>>(0);
    gateway.handle("POST", "/api/v1/connect", [opened, connectDelay](const auto&) {
        const QByteArray id = "S" + QByteArray::number(++*opened);
        return testsupport::ScriptedReply{200, "application/json",
                                          R"({"success":true,"session_id":")" + id + R"("})",
                                          connectDelay};
    });
    gateway.reply("GET", "/api/v1/ad", {200, "application/json", R"({"content":""})", {}});
    gateway.reply("POST", "/api/v1/disconnect", {200, "application/json", "{}", {}});
}

std::unique_ptr<TerminalProvider> modelOn(const testsupport::TestGatewayServer& gateway) {
    TerminalProvider::Environment environment;
    environment.gatewayUrl = gateway.baseUrl();
    environment.preferences = std::make_shared<InMemoryPreferencesStore>();
    environment.credentials = std::make_shared<InMemoryCredentialStore>();
    return std::make_unique<TerminalProvider>(std::move(environment));
}

QStringList closedSessions(const testsupport::TestGatewayServer& gateway) {
    QStringList closed;
    for (const auto& request : gateway.requests()) {
        if (request.path == "/api/v1/disconnect")
            closed << QString::fromUtf8(request.body);
    }
    return closed;
}

} // namespace

class TstShutdownPath : public QObject {
    Q_OBJECT

private slots:
    // Every model's session ends: an open one, one a connect is still opening,
    // and a model without any sends nothing.
    void endsEverySession() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 300ms);
        auto open = modelOn(gateway);
        auto opening = modelOn(gateway);
        auto idle = modelOn(gateway);
        QVERIFY(QCoro::waitFor(open->connect()));
        opening->connect(); // runs on
        QVERIFY(opening->isConnecting());

        ShutdownPath path([&] {
            return QList<TerminalProvider*>{open.get(), opening.get(), idle.get()};
        });
        int done = 0;
        path.run(2s, [&done] { ++done; });
        QCOMPARE(done, 0);
        QVERIFY(path.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 3000);
        const QStringList closed = closedSessions(gateway);
        QCOMPARE(closed.size(), 2);
        QVERIFY(closed.join('|').contains(QLatin1String("\"S1\"")));
        QVERIFY(closed.join('|').contains(QLatin1String("\"S2\"")));
        QVERIFY(!open->sessionId() && !opening->sessionId());
        QVERIFY(!path.isRunning());
    }

    // An assistant answer that lands while the program ends runs none of its
    // commands: every model is retired as the path starts.
    void answerDuringTheEndRunsNothing() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 0ms);
        gateway.reply("POST", "/api/v1/disconnect", {200, "application/json", "{}", 800ms});
        gateway.reply(
            "POST", "/api/v1/chat",
            {200, "application/json", R"({"type":"commands","commands":["XE 2"]})", 200ms});
        auto model = modelOn(gateway);
        QVERIFY(QCoro::waitFor(model->connect()));
        model->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"),
                                      QStringLiteral("sk-test"), QStringLiteral("m1")));
        model->sendChatMessage(QStringLiteral("取消第二项")); // runs on
        ShutdownPath path([&] { return QList<TerminalProvider*>{model.get()}; });
        int done = 0;
        path.run(2s, [&done] { ++done; });
        QVERIFY(model->isRetired());
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 3000);
        QTRY_VERIFY(model->pendingCommands().isEmpty()); // the answer is in
        QTest::qWait(100);
        for (const auto& request : gateway.requests())
            QVERIFY2(request.path != "/api/v1/command", request.body.constData());
        QCOMPARE(closedSessions(gateway).size(), 1);
    }

    // The flushes run at once, before any request, even with nothing to end.
    void flushesRunFirst() {
        ShutdownPath path([] { return QList<TerminalProvider*>{}; });
        QStringList steps;
        path.addFlush([&steps] { steps << QStringLiteral("flush"); });
        path.run(2s, [&steps] { steps << QStringLiteral("done"); });
        QCOMPARE(steps, (QStringList{QStringLiteral("flush"), QStringLiteral("done")}));
    }

    // A second request to end (SIGTERM after the close button) joins the first;
    // one after the end is answered at once; each callback runs once.
    void laterRequestsJoin() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 0ms);
        auto model = modelOn(gateway);
        QVERIFY(QCoro::waitFor(model->connect()));
        ShutdownPath path([&] { return QList<TerminalProvider*>{model.get()}; });
        int flushes = 0;
        path.addFlush([&flushes] { ++flushes; });
        int first = 0;
        int second = 0;
        path.run(2s, [&first] { ++first; });
        path.run(2s, [&second] { ++second; });
        QTRY_COMPARE(first, 1);
        QCOMPARE(second, 1);
        int third = 0;
        path.run(2s, [&third] { ++third; });
        QCOMPARE(third, 1);
        QTest::qWait(50);
        QCOMPARE(first + second + third, 3);
        QCOMPARE(flushes, 1);
        QCOMPARE(closedSessions(gateway).size(), 1);
    }

    // The limit counts from the start, connect and disconnect together.
    void limitHoldsForConnectAndDisconnectTogether() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 250ms);
        gateway.reply("POST", "/api/v1/disconnect", {200, "application/json", "{}", 2000ms});
        auto model = modelOn(gateway);
        model->connect(); // runs on
        ShutdownPath path([&] { return QList<TerminalProvider*>{model.get()}; });
        int done = 0;
        path.run(600ms, [&done] { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 1500);
        // The session was still asked to end, though its answer came too late.
        QTRY_COMPARE_WITH_TIMEOUT(closedSessions(gateway).size(), 1, 1000);
    }

    // Gone before its limit: no callback reaches what may be gone with it.
    void noCallbackAfterItIsGone() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 300ms);
        auto model = modelOn(gateway);
        model->connect(); // runs on
        int done = 0;
        {
            ShutdownPath path([&] { return QList<TerminalProvider*>{model.get()}; });
            path.run(200ms, [&done] { ++done; });
        }
        QTest::qWait(800);
        QCOMPARE(done, 0);
    }
};

QTEST_MAIN(TstShutdownPath)
#include "tst_shutdown_path.moc"
