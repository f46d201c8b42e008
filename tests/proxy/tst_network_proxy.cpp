// The clients through a real HTTP proxy (squid, started here on loopback)
// in front of a TLS server whose certificate only this process trusts.

#include "screens/app_harness.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/settings_screen_state.h"
#include "services/chat_api_client.h"
#include "services/network_proxy.h"
#include "services/orvex_api_client.h"
#include "services/user_agent.h"
#include "support/test_gateway_server.h"

#include <QCoroTask>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TestCertificate;
using testsupport::TestGatewayServer;
using Mode = ProxySettings::Mode;

namespace {

// squid in the foreground with its own configuration, password file and logs
// in a temporary folder. start() says why it could not start.
class Squid {
public:
    // Killed, not asked to stop: squid takes two seconds over a clean shutdown
    // whatever shutdown_lifetime says, and nothing reads its log after this.
    ~Squid() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // With a user, the proxy lets through only requests with these credentials (Basic).
    QString start(const QString& user = {}, const QString& password = {}) {
        const QString binary = QStandardPaths::findExecutable(
            QStringLiteral("squid"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (binary.isEmpty())
            return QStringLiteral("squid is not installed (scripts/setup installs it)");
        if (!m_folder.isValid())
            return QStringLiteral("no temporary folder: ") + m_folder.errorString();
        // Started by root, squid works as its own user, which writes the logs here.
        QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther);
        QByteArray access = "http_access allow localhost\n";
        if (!user.isEmpty()) {
            const QString hashed = hashPassword(password);
            if (hashed.isEmpty())
                return QStringLiteral("openssl could not hash the proxy's password");
            QFile passwords(path("passwd"));
            if (!passwords.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write the proxy's password file");
            passwords.write(user.toUtf8() + ':' + hashed.toUtf8() + '\n');
            passwords.close();
            passwords.setPermissions(passwords.permissions() | QFileDevice::ReadOther);
            access = "auth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                     path("passwd").toUtf8() +
                     "\nauth_param basic realm sablo-test\n"
                     "acl authenticated proxy_auth REQUIRED\n"
                     "http_access allow authenticated\n";
        }
        QString failure;
        // A free port can be taken by someone else before the proxy binds it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_port = TestGatewayServer::closedPort();
            QFile config(path("squid.conf"));
            if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return QStringLiteral("cannot write the proxy's configuration");
            config.write("http_port 127.0.0.1:" + QByteArray::number(m_port) + '\n' + access +
                         "http_access deny all\n"
                         "cache deny all\n"
                         "pid_filename none\n"
                         "pinger_enable off\n"
                         "netdb_filename none\n"
                         "shutdown_lifetime 0 seconds\n"
                         "access_log stdio:" +
                         path("access.log").toUtf8() + "\ncache_log " + path("cache.log").toUtf8() +
                         "\ncache_store_log none\ncoredump_dir " + m_folder.path().toUtf8() + '\n');
            config.close();

            m_process.setProcessChannelMode(QProcess::MergedChannels);
            m_process.start(binary,
                            {QStringLiteral("-N"), QStringLiteral("-f"), config.fileName()});
            if (!m_process.waitForStarted(5000))
                return QStringLiteral("squid did not start: ") + m_process.errorString();
            failure = waitUntilListening();
            if (failure.isEmpty())
                return {};
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        return failure;
    }

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // The access log's lines for requests to `port` on loopback: tunnels
    // (CONNECT 127.0.0.1:<port>) and plain requests (http://127.0.0.1:<port>/...).
    // squid writes a tunnel's line when it closes.
    QByteArrayList requestsTo(int port) const {
        QByteArrayList lines;
        const QByteArray target = "127.0.0.1:" + QByteArray::number(port);
        for (const QByteArray& line : log().split('\n')) {
            if (line.contains(" CONNECT " + target + ' ') || line.contains("//" + target + '/'))
                lines << line;
        }
        return lines;
    }
    QByteArray log() const {
        QFile log(path("access.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    static QString hashPassword(const QString& password) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("passwd"), QStringLiteral("-apr1"), password});
        if (!openssl.waitForFinished(10000) || openssl.exitCode() != 0)
            return {};
        return QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
    }

    QString waitUntilListening() {
        for (int i = 0; i < 200; ++i) {
            if (m_process.state() == QProcess::NotRunning) {
                QFile cacheLog(path("cache.log"));
                cacheLog.open(QIODevice::ReadOnly);
                return QStringLiteral("squid exited: ") +
                       QString::fromLocal8Bit(m_process.readAll() + cacheLog.readAll());
            }
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            if (probe.waitForConnected(100))
                return {};
            QTest::qWait(50);
        }
        return QStringLiteral("squid does not listen on port %1").arg(m_port);
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// A proxy that only records the first request it gets and hangs up.
class RecordingProxy : public QTcpServer {
public:
    RecordingProxy() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            ++connections;
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received += socket->readAll();
                if (received.contains("\r\n\r\n"))
                    socket->disconnectFromHost();
            });
        });
    }
    QByteArray received;
    int connections = 0;
};

// Requests the proxy carried to `port`: tunnels it opened, plain requests it forwarded.
int carried(const Squid& proxy, int port) {
    int count = 0;
    for (const QByteArray& line : proxy.requestsTo(port))
        count += line.contains(" TCP_TUNNEL/200 ") || line.contains(" TCP_MISS/200 ") ? 1 : 0;
    return count;
}

std::unique_ptr<TestGatewayServer> scriptedServer(const TestCertificate* certificate) {
    auto server = certificate ? std::make_unique<TestGatewayServer>(*certificate)
                              : std::make_unique<TestGatewayServer>();
    waitUntilServing(*server);
    server->reply("POST", "/api/v1/connect",
                  {200, "application/json", R"({"success":true,"session_id":"S1"})"});
    server->reply("POST", "/api/v1/command",
                  {200, "application/json", R"({"success":true,"text":"OK"})"});
    server->reply("POST", "/api/v1/chat",
                  {200, "application/json", R"({"type":"explain","message":"ok"})"});
    server->reply("GET", "/v1/models", {200, "application/json", "{}"});
    return server;
}

ProxySettings manual(int port, QString user = {}, QString password = {}) {
    ProxySettings settings;
    settings.mode = Mode::Manual;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.user = std::move(user);
    settings.password = std::move(password);
    return settings;
}

ProxySettings ofMode(Mode mode) {
    ProxySettings settings;
    settings.mode = mode;
    return settings;
}

ConnectRequest sampleConnect() {
    return ConnectRequest{QStringLiteral("10.0.0.5"), 9000, QStringLiteral("op"),
                          QStringLiteral("secret"), false};
}

const LlmConfig sampleLlm(QStringLiteral("https://llm.example/v1"), QStringLiteral("sk-x"),
                          QStringLiteral("m"));

// What the three requests of a working day gave: connect, a command, an assistant turn.
struct Outcome {
    ConnectResponse connected;
    CommandResponse command;
    ChatResponse chat;
};

Outcome runDay(const TestGatewayServer& server) {
    OrvexApiClient gateway(server.baseUrl(), std::chrono::seconds(20));
    ChatApiClient assistant(server.baseUrl(), std::chrono::seconds(20));
    Outcome outcome;
    outcome.connected = QCoro::waitFor(gateway.connect(sampleConnect()));
    outcome.command = QCoro::waitFor(
        gateway.sendCommand(CommandRequest{QStringLiteral("S1"), QStringLiteral("AV")}));
    outcome.chat = QCoro::waitFor(
        assistant.sendChat(QStringLiteral("hi"), QStringLiteral("S1"), sampleLlm, QString()));
    return outcome;
}

// What disconnect threw, empty when it did not.
QCoro::Task<QString> disconnectError(OrvexApiClient& gateway) {
    try {
        co_await gateway.disconnect(QStringLiteral("S1"));
    } catch (const GatewayTransportError& error) {
        co_return QString::fromStdString(error.what());
    }
    co_return QString();
}

// The version in the project's own CMakeLists.txt.
QByteArray projectVersion() {
    QFile file(qEnvironmentVariable("SABLO_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(project\(\s*Sablo\s+VERSION\s+([0-9.]+))"))
            .match(QString::fromUtf8(file.readAll()));
    return match.captured(1).toLatin1();
}

} // namespace

class TstNetworkProxy : public QObject {
    Q_OBJECT

private:
    TestCertificate certificate = TestCertificate::generate();
    std::unique_ptr<TestGatewayServer> server;

private slots:
    void initTestCase() { TestGatewayServer::trustCertificate(certificate.certificatePem); }

    void init() {
        for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "all_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "NO_PROXY", "ALL_PROXY"})
            qunsetenv(name);
        NetworkProxy::apply(ProxySettings{});
        server = scriptedServer(&certificate);
    }

    void cleanup() {
        NetworkProxy::apply(ProxySettings{});
        server.reset();
    }

    // Which way the requests take, by mode and environment; they succeed either way.
    void routing_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("noProxy");
        QTest::addColumn<bool>("httpsProxySet");
        QTest::addColumn<bool>("throughProxy");
        QTest::newRow("system, https_proxy set") << int(Mode::System) << QString() << true << true;
        QTest::newRow("system, no_proxy names the host")
            << int(Mode::System) << QStringLiteral("example.org,127.0.0.1") << true << false;
        QTest::newRow("system, no_proxy names another host")
            << int(Mode::System) << QStringLiteral("example.org") << true << true;
        QTest::newRow("system, no_proxy *")
            << int(Mode::System) << QStringLiteral("*") << true << false;
        QTest::newRow("system, no_proxy names the range")
            << int(Mode::System) << QStringLiteral("10.0.0.0/8, 127.0.0.0/8") << true << false;
        QTest::newRow("system, no_proxy is no suffix of an address")
            << int(Mode::System) << QStringLiteral("0.0.1") << true << true;
        QTest::newRow("system, nothing set") << int(Mode::System) << QString() << false << false;
        QTest::newRow("none, https_proxy set") << int(Mode::None) << QString() << true << false;
        QTest::newRow("manual, nothing set") << int(Mode::Manual) << QString() << false << true;
    }

    void routing() {
        QFETCH(int, mode);
        QFETCH(QString, noProxy);
        QFETCH(bool, httpsProxySet);
        QFETCH(bool, throughProxy);
        Squid proxy;
        const QString failure = proxy.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (httpsProxySet)
            qputenv("https_proxy", proxy.url().toUtf8());
        if (!noProxy.isEmpty())
            qputenv("no_proxy", noProxy.toUtf8());
        NetworkProxy::apply(Mode(mode) == Mode::Manual ? manual(proxy.port()) : ofMode(Mode(mode)));

        const Outcome outcome = runDay(*server);
        QVERIFY2(outcome.connected.success,
                 qPrintable(outcome.connected.message.value_or(QString())));
        QVERIFY2(outcome.command.success, qPrintable(outcome.command.message.value_or(QString())));
        QCOMPARE(outcome.command.text, std::optional<QString>(QStringLiteral("OK")));
        QVERIFY2(outcome.chat.isExplain(), qPrintable(outcome.chat.message.value_or(QString())));
        QCOMPARE(server->requestCount(), 3);
        if (throughProxy)
            // The gateway's tunnel and the assistant's.
            QTRY_VERIFY2(carried(proxy, server->port()) >= 2, proxy.log().constData());
        else
            QCOMPARE(proxy.requestsTo(server->port()).size(), 0);
    }

    // The proxy only carries the encrypted stream: a certificate the client does not
    // trust is refused as it is without a proxy.
    void tlsThroughTheProxyIsVerifiedEndToEnd() {
        Squid proxy;
        const QString failure = proxy.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        TestGatewayServer untrusted(TestCertificate::generate());
        waitUntilServing(untrusted);
        NetworkProxy::apply(manual(proxy.port()));

        OrvexApiClient gateway(untrusted.baseUrl(), std::chrono::seconds(20));
        const ConnectResponse response = QCoro::waitFor(gateway.connect(sampleConnect()));
        QVERIFY(!response.success);
        QVERIFY2(response.message->startsWith(QStringLiteral("Connection failed: ")),
                 qPrintable(*response.message));
        QTRY_VERIFY2(carried(proxy, untrusted.port()) >= 1, proxy.log().constData());
        QCOMPARE(untrusted.requestCount(), 0);
    }

    // A proxy that asks for credentials gets the stored ones once; without them, or
    // when it refuses them, every request fails with the refusal and nothing loops.
    void proxyAuthentication_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("asks"); // requests refused, 0 when accepted
        const QString alice = QStringLiteral("alice");
        const QString right = QStringLiteral("s3cret");
        const QString wrong = QStringLiteral("guess");
        QTest::newRow("right credentials") << alice << right << 0;
        // Each of the three requests is tried bare, then once with the credentials.
        QTest::newRow("wrong password") << alice << wrong << 6;
        QTest::newRow("wrong user") << QStringLiteral("bob") << right << 6;
        QTest::newRow("no credentials") << QString() << QString() << 3;
    }

    void proxyAuthentication() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, asks);
        Squid proxy;
        const QString failure = proxy.start(QStringLiteral("alice"), QStringLiteral("s3cret"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        NetworkProxy::apply(manual(proxy.port(), user, password));

        const Outcome outcome = runDay(*server);
        if (asks == 0) {
            QVERIFY2(outcome.connected.success,
                     qPrintable(outcome.connected.message.value_or(QString())));
            QVERIFY(outcome.command.success);
            QVERIFY(outcome.chat.isExplain());
            QCOMPARE(server->requestCount(), 3);
            QTRY_VERIFY2(carried(proxy, server->port()) >= 2, proxy.log().constData());
            for (const QByteArray& line : proxy.requestsTo(server->port())) {
                if (!line.contains(" TCP_DENIED/407 "))
                    QVERIFY2(line.contains(" alice "), line.constData());
            }
            return;
        }
        const QString refused = QStringLiteral("代理服务器拒绝了身份验证");
        QCOMPARE(outcome.connected.success, false);
        QCOMPARE(outcome.connected.message,
                 std::optional<QString>("Connection failed: " + refused));
        QCOMPARE(outcome.command.message, std::optional<QString>("Command failed: " + refused));
        QCOMPARE(outcome.chat.type, QStringLiteral("error"));
        QCOMPARE(outcome.chat.message, std::optional<QString>("请求失败: " + refused));
        QCOMPARE(server->requestCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.requestsTo(server->port()).size(), asks, 5000);
        QTest::qWait(300); // no late retry
        const QByteArrayList lines = proxy.requestsTo(server->port());
        QCOMPARE(lines.size(), asks);
        for (const QByteArray& line : lines)
            QVERIFY2(line.contains(" TCP_DENIED/407 "), line.constData());
    }

    // Plain http:// (the simulator on this machine) is read by whoever carries
    // it: it goes directly whatever the proxy choice.
    void plainHttpNeverMeetsAProxy_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArrayList>("environment"); // variables set to the proxy
        QTest::addColumn<QByteArray>("noProxy");
        QTest::newRow("system, http_proxy, no_proxy *")
            << int(Mode::System) << QByteArrayList{"http_proxy"} << QByteArray("*");
        QTest::newRow("system, http_proxy")
            << int(Mode::System) << QByteArrayList{"http_proxy"} << QByteArray();
        QTest::newRow("system, every variable")
            << int(Mode::System)
            << QByteArrayList{"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"}
            << QByteArray();
        QTest::newRow("manual") << int(Mode::Manual) << QByteArrayList{} << QByteArray();
        QTest::newRow("manual, http_proxy too")
            << int(Mode::Manual) << QByteArrayList{"http_proxy"} << QByteArray();
    }

    void plainHttpNeverMeetsAProxy() {
        QFETCH(int, mode);
        QFETCH(QByteArrayList, environment);
        QFETCH(QByteArray, noProxy);
        server = scriptedServer(nullptr);
        RecordingProxy proxy;
        const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.serverPort());
        for (const QByteArray& name : environment)
            qputenv(name.constData(), proxyUrl);
        if (!noProxy.isEmpty())
            qputenv("no_proxy", noProxy);
        NetworkProxy::apply(Mode(mode) == Mode::Manual ? manual(proxy.serverPort())
                                                       : ofMode(Mode(mode)));

        const Outcome outcome = runDay(*server);
        QCOMPARE(proxy.connections, 0);
        QVERIFY2(outcome.connected.success,
                 qPrintable(outcome.connected.message.value_or(QString())));
        QVERIFY(outcome.command.success);
        QVERIFY(outcome.chat.isExplain());
        QCOMPARE(server->requestCount(), 3);
    }

    // Beyond this machine plain http:// would carry the password in clear:
    // refused before a byte is sent, to the proxy or anywhere.
    void plainHttpBeyondLoopbackIsRefused() {
        RecordingProxy proxy;
        NetworkProxy::apply(manual(proxy.serverPort()));
        const QString baseUrl = QStringLiteral("http://10.0.0.5:8787/api/v1");
        OrvexApiClient gateway(baseUrl, std::chrono::seconds(5));
        ChatApiClient assistant(baseUrl, std::chrono::seconds(5));

        const QString refusal = QStringLiteral("明文 http:// 只允许用于本机地址: 10.0.0.5");
        const ConnectResponse connected = QCoro::waitFor(gateway.connect(sampleConnect()));
        QCOMPARE(connected.success, false);
        QCOMPARE(connected.message, std::optional<QString>("Connection failed: " + refusal));
        const CommandResponse command = QCoro::waitFor(
            gateway.sendCommand(CommandRequest{QStringLiteral("S1"), QStringLiteral("AV")}));
        QCOMPARE(command.message, std::optional<QString>("Command failed: " + refusal));
        const ChatResponse chat = QCoro::waitFor(
            assistant.sendChat(QStringLiteral("hi"), QStringLiteral("S1"), sampleLlm, QString()));
        QCOMPARE(chat.type, QStringLiteral("error"));
        QCOMPARE(chat.message, std::optional<QString>("请求失败: " + refusal));
        QCOMPARE(QCoro::waitFor(gateway.fetchAd()), QString());
        QCOMPARE(QCoro::waitFor(disconnectError(gateway)), refusal);
        QTest::qWait(50);
        QCOMPARE(proxy.connections, 0);
    }

    // A proxy that cannot be reached is named, so it does not read as a dead gateway.
    void deadProxyIsNamed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host"); // the manual proxy's
        QTest::addColumn<QByteArray>("httpsProxy");
        QTest::addColumn<QString>("named");
        const int closed = TestGatewayServer::closedPort();
        const QString loopback = QStringLiteral("127.0.0.1:%1").arg(closed);
        QTest::newRow("manual, closed port")
            << int(Mode::Manual) << QStringLiteral("127.0.0.1") << QByteArray() << loopback;
        QTest::newRow("manual, unresolvable host")
            << int(Mode::Manual) << QStringLiteral("proxy.invalid") << QByteArray()
            << QStringLiteral("proxy.invalid:%1").arg(closed);
        QTest::newRow("system, closed port")
            << int(Mode::System) << QString() << "http://127.0.0.1:" + QByteArray::number(closed)
            << loopback;
        QTest::newRow("system, with credentials, closed port")
            << int(Mode::System) << QString()
            << "http://alice:pr0xy-s3cret@127.0.0.1:" + QByteArray::number(closed) << loopback;
        QTest::newRow("system, unresolvable host")
            << int(Mode::System) << QString() << QByteArray("proxy.invalid:3128")
            << QStringLiteral("proxy.invalid:3128");
    }

    void deadProxyIsNamed() {
        QFETCH(int, mode);
        QFETCH(QString, host);
        QFETCH(QByteArray, httpsProxy);
        QFETCH(QString, named);
        if (!httpsProxy.isEmpty())
            qputenv("https_proxy", httpsProxy);
        ProxySettings settings = ofMode(Mode(mode));
        if (Mode(mode) == Mode::Manual) {
            settings = manual(named.section(QLatin1Char(':'), -1).toInt(), QStringLiteral("alice"),
                              QStringLiteral("pr0xy-s3cret"));
            settings.host = host;
        }
        NetworkProxy::apply(settings);

        const QString unreachable = QStringLiteral("代理服务器无法连接: ") + named;
        const Outcome outcome = runDay(*server);
        QCOMPARE(outcome.connected.success, false);
        QCOMPARE(outcome.connected.message,
                 std::optional<QString>("Connection failed: " + unreachable));
        QCOMPARE(outcome.command.message, std::optional<QString>("Command failed: " + unreachable));
        QCOMPARE(outcome.chat.message, std::optional<QString>("请求失败: " + unreachable));
        QCOMPARE(server->requestCount(), 0);
    }

    // Behind a live proxy a dead gateway still reads as one.
    void deadGatewayBehindALiveProxyIsNoDeadProxy() {
        Squid proxy;
        const QString failure = proxy.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        NetworkProxy::apply(manual(proxy.port()));
        OrvexApiClient gateway(
            QStringLiteral("https://127.0.0.1:%1/api/v1").arg(TestGatewayServer::closedPort()),
            std::chrono::seconds(20));
        const ConnectResponse response = QCoro::waitFor(gateway.connect(sampleConnect()));
        QVERIFY(!response.success);
        const QString message = response.message.value_or(QString());
        QVERIFY2(message.startsWith(QStringLiteral("Connection failed: ")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("代理服务器")), qPrintable(message));
    }

    // The settings page's connection test goes the same way.
    void settingsProbeGoesThroughTheProxy() {
        Squid proxy;
        const QString failure = proxy.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qputenv("https_proxy", proxy.url().toUtf8());
        AppHarness harness;
        harness.start();
        QCoro::waitFor(harness.model()->preferencesLoaded());
        auto page = std::make_unique<SettingsScreen>(harness.model());
        page->state()->setBaseUrl(server->rootUrl() + QStringLiteral("/v1"));
        QCoro::waitFor(page->state()->testConnection());
        QCOMPARE(page->state()->testResult(), std::optional<QString>(QStringLiteral("连接成功！")));
        page.reset();
        QTRY_COMPARE(carried(proxy, server->port()), 1);
        QCOMPARE(server->lastRequest().path, QByteArray("/v1/models"));
    }

    // Every request, and the tunnel's CONNECT, names the client and its version.
    void userAgentNamesTheClient() {
        const QByteArray version = projectVersion();
        QVERIFY2(!version.isEmpty(), "the project's version was not found in CMakeLists.txt");
        const QByteArray expected = http::userAgent();
        QVERIFY2(QRegularExpression(
                     QStringLiteral(R"(^Sablo/%1 \([^();]+; Qt %2\)$)")
                         .arg(QRegularExpression::escape(QString::fromLatin1(version)),
                              QRegularExpression::escape(QString::fromLatin1(qVersion()))))
                     .match(QString::fromLatin1(expected))
                     .hasMatch(),
                 expected.constData());

        const Outcome outcome = runDay(*server);
        QVERIFY(outcome.connected.success);
        const QList<testsupport::RecordedRequest> requests = server->requests();
        QCOMPARE(requests.size(), 3);
        for (const testsupport::RecordedRequest& request : requests) {
            QCOMPARE(request.headerCount("User-Agent"), 1);
            QCOMPARE(request.header("User-Agent"), expected);
        }

        RecordingProxy recorder;
        NetworkProxy::apply(manual(recorder.serverPort()));
        OrvexApiClient gateway(server->baseUrl(), std::chrono::seconds(20));
        QCoro::waitFor(gateway.connect(sampleConnect()));
        QVERIFY2(recorder.received.startsWith("CONNECT 127.0.0.1:"), recorder.received.constData());
        QVERIFY2(recorder.received.contains("\r\nUser-Agent: " + expected + "\r\n"),
                 recorder.received.constData());
        QVERIFY(!recorder.received.contains("Mozilla"));
    }
};

QTEST_MAIN(TstNetworkProxy)
#include "tst_network_proxy.moc"
