/*
 * Drives OrvexApiClient over real local connections and checks what it sends and what it makes of
 * the answers. In most tests a TestGatewayServer is given a scripted reply for a method and path,
 * the client is built on its base URL, and QCoro::waitFor runs the event loop until the returned
 * task is done; the recorded request can be inspected afterwards. The helpers at the top supply a
 * closed port, incompressible bytes and answers of an exact size. OneRequestServer stands apart:
 * it serves from its own thread, for the test that blocks the calling thread on purpose. Further
 * tests cover time-outs, TLS, parallel requests, size limits and heap use.
 */
#include "services/http_support.h"
#include "services/orvex_api_client.h"
#include "support/heap_usage.h"
#include "support/test_gateway_server.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ScriptedReply;
using testsupport::TestCertificate;
using testsupport::TestGatewayServer;

// Lets a ScriptedReply travel through QVariant, which the data table of replySizeLimit needs for
// its `reply` column.
Q_DECLARE_METATYPE(testsupport::ScriptedReply)

namespace {

// For tests that look only at the answer. The one that checks the bytes sent builds its own
// request.
ConnectRequest sampleConnect() {
    return ConnectRequest{QStringLiteral("10.0.0.5"), 9000, QStringLiteral("op"),
                          QStringLiteral("secret"), false};
}

// Maps a missing value to an invalid QVariant, so that "absent" and "present but empty" stay
// different in a comparison and both fit in one table column.
QVariant optional(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// A closed port answers at once, so a client there fails fast.
QString closedBaseUrl() {
    return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(TestGatewayServer::closedPort());
}

// Whether disconnect failed with a transport error. The exception is caught
// inside a coroutine because QCoro::waitFor does not carry one out.
QCoro::Task<bool> disconnectThrows(OrvexApiClient& client, QString sessionId) {
    // The session id is taken by value, so the coroutine holds its own copy. The client is only
    // referenced and must live until the task has finished. Only GatewayTransportError counts as
    // the expected failure; other exceptions are not turned into a result.
    try {
        co_await client.disconnect(std::move(sessionId));
    } catch (const GatewayTransportError&) {
        co_return true;
    }
    co_return false;
}

// Bytes that no compression on the way shrinks, so the limit sees what was sent.
QByteArray noise(qsizetype size) {
    // The fixed seed yields the same bytes on every run, so a failure can be repeated. The array
    // may start uninitialized because the loop writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(18);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

// A command answer of exactly `size` bytes whose text is `fill` repeated.
QByteArray commandAnswerOfSize(qsizetype size, char fill = 'x') {
    // The frame around the text takes 26 bytes, 24 before and 2 after. For 1 MiB that leaves
    // 1048576 - 26 = 1048550 fill characters. `size` must not be below 26, and `fill` must be a
    // character that JSON strings may hold unescaped.
    const QByteArray head = R"({"success":true,"text":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), fill) + tail;
}

constexpr qint64 kMiB = 1024 * 1024;

// An HTTP server on 127.0.0.1 that takes one request on its own thread and
// tells whether it arrived while the test's thread was away from its event
// loop. Plain sockets: nothing of Qt's in the way.
class OneRequestServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname() reads it back. If a
    // step fails, the constructor returns with m_port at 0 and no thread started, which the
    // destructor allows for by asking joinable().
    OneRequestServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The thread starts last, when the listener and the port are set. The members declared
        // after m_thread are ready too, since their initializers run before the constructor body.
        m_thread = std::thread([this] { serve(); });
    }
    ~OneRequestServer() {
        // Unblocks the thread, in accept() or with a request that never came whole.
        ::shutdown(m_listener, SHUT_RDWR);
        if (const int connection = m_connection; connection >= 0)
            ::shutdown(connection, SHUT_RDWR);
        // The listener is closed only after the join. Until then serve() may still be using its
        // descriptor in accept().
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_port); }
    bool waitForConnection(std::chrono::milliseconds limit) { return wait(m_connected, limit); }
    bool waitForRequest(std::chrono::milliseconds limit) { return wait(m_received, limit); }
    // Returns a copy made under the lock, since serve() writes the bytes from another thread. It
    // is empty until waitForRequest() has reported true or the request has just been stored.
    QByteArray request() const {
        std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    // Polls on purpose without running Qt's event loop: the calling thread must stay blocked for
    // the test to mean anything. The flag is read once more at the end, so a change during the
    // last sleep still counts. The steady clock keeps the limit independent of changes to the
    // system time.
    bool wait(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!flag && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return flag;
    }
    // Runs on m_thread and handles a single connection: accept, read, store the request, answer,
    // close. A negative result from accept() is also the way out when the destructor shuts the
    // listener down before a client has come.
    void serve() {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        // The descriptor is published before the flag, so whoever sees m_connected set can rely on
        // m_connection too.
        m_connection = connection;
        m_connected = true;
        QByteArray bytes;
        char buffer[4096];
        // Both stay at -1 until the blank line after the headers has been found. A negative
        // `needed` keeps the loop reading, however the headers are split over several recv()
        // calls.
        qsizetype headerEnd = -1;
        qsizetype needed = -1;
        while (needed < 0 || bytes.size() < needed) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            // Zero means the other side closed or the destructor shut the connection down, and a
            // negative value is an error. What has come so far is still stored and m_received is
            // still set, so a test has to look at the bytes as well as the flag.
            if (got <= 0)
                break;
            bytes.append(buffer, got);
            if (headerEnd < 0 && (headerEnd = bytes.indexOf("\r\n\r\n")) >= 0) {
                const qsizetype at = bytes.toLower().indexOf("content-length:");
                needed = headerEnd + 4 + (at < 0 ? 0 : bytes.mid(at + 15, 12).trimmed().toInt());
            }
        }
        {
            // The lock is held just for the assignment and released before m_received is set. A
            // test that sees the flag therefore finds the request stored and the mutex free.
            std::lock_guard lock(m_mutex);
            m_request = bytes;
        }
        m_received = true;
        const QByteArray body = R"({"success":true,"text":"OK"})";
        // Content-Length tells the client where the body ends without waiting for the connection
        // to close. MSG_NOSIGNAL below turns a send to a client that has gone into an error
        // return, where a SIGPIPE would end the test process.
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body;
        ::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        ::close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    // Written by serve() and read by the destructor on the test's thread, hence atomic. -1 means
    // that no connection has been accepted.
    std::atomic<int> m_connection{-1};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_received{false};
    // Mutable so that the const request() can lock it; it guards m_request.
    mutable std::mutex m_mutex;
    QByteArray m_request;
};

} // namespace

class TstOrvexApiClient : public QObject {
    Q_OBJECT

private slots:
    void connect_data();
    void connect();
    void sendCommand_data();
    void sendCommand();
    void connectBodyIsExactBytes();
    void commandBodyIsExactBytes();
    void disconnectPostsSessionAndIgnoresStatus();
    void fetchAd_data();
    void fetchAd();
    void fetchAdGivesUpAfterItsTimeout();
    void connectTimesOut();
    void closedPortFailsEveryOperation();
    void httpsWithTrustedCertificateWorks();
    void httpsWithUntrustedCertificateFails();
    void concurrentRequestsGetTheirOwnAnswers();
    void requestOutlivesDroppedClient();
    void replySizeLimit_data();
    void replySizeLimit();
    void endlessReplyKeepsMemoryBounded();
    void longLineAnswerArrivesWhole();
    void failureBodyIsCutInTheMessage();
    void whileSendingRunsOnceBeforeSendReturns_data();
    void whileSendingRunsOnceBeforeSendReturns();
    void commandGoesOutWhileThisThreadIsBusy();
};

// Shared columns: status, content type, body of the answer.
static void addReplyColumns() {
    // Has to be called before a table adds its own columns, because the values streamed into a row
    // fill the columns in the order they were added.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
}

// `none`, an invalid QVariant, stands for an absent optional. When `messagePrefix` is set, the
// message is checked by its start only and the `message` column is not read, so those rows leave
// it at `none`.
void TstOrvexApiClient::connect_data() {
    addReplyColumns();
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("sessionId");
    QTest::addColumn<QVariant>("message");
    QTest::addColumn<QString>("messagePrefix");

    const QByteArray json = "application/json";
    const QVariant none;
    QTest::newRow("success with session only")
        << 200 << json << QByteArray(R"({"success":true,"session_id":"S1"})") << true
        << QVariant(QStringLiteral("S1")) << none << QString();
    // A refusal by the gateway is a proper answer: its message is passed on as it is, without the
    // "Connection failed: " put before faults found by the client.
    QTest::newRow("gateway refusal taken as given")
        << 200 << json << QStringLiteral(R"({"success":false,"message":"密码错误"})").toUtf8()
        << false << none << QVariant(QStringLiteral("密码错误")) << QString();
    // Null counts as absent for the optional fields, and unknown keys do no harm.
    QTest::newRow("nulls and extra keys")
        << 200 << json << QByteArray(R"({"success":true,"session_id":null,"message":null,"x":[1]})")
        << true << none << none << QString();
    // "success" is the one field that must be there, and null does not count as there. The session
    // id in the body is not handed out when the answer is rejected.
    QTest::newRow("missing success") << 200 << json << QByteArray(R"({"session_id":"S1"})") << false
                                     << none << none << QStringLiteral("Connection failed: ");
    QTest::newRow("null success") << 200 << json << QByteArray(R"({"success":null})") << false
                                  << none << none << QStringLiteral("Connection failed: ");
    // An optional field may be missing or null, but a value of the wrong type makes the whole
    // answer invalid.
    QTest::newRow("number as message")
        << 200 << json << QByteArray(R"({"success":false,"message":3})") << false << none << none
        << QStringLiteral("Connection failed: ");
    QTest::newRow("array body") << 200 << json << QByteArray("[]") << false << none << none
                                << QStringLiteral("Connection failed: ");
    QTest::newRow("not JSON") << 200 << json << QByteArray("<html>") << false << none << none
                              << QStringLiteral("Connection failed: ");
    QTest::newRow("malformed UTF-8")
        << 200 << json << QByteArray("{\"success\":true,\"message\":\"\xff\"}") << false << none
        << none << QStringLiteral("Connection failed: ");
    // For a status other than 200 the message is the code and the body, again without the prefix.
    QTest::newRow("status 500 with text")
        << 500 << QByteArray("text/plain") << QByteArray("oops") << false << none
        << QVariant(QStringLiteral("HTTP 500: oops")) << QString();
    // The body claims success, but the status is judged first and the body is then only quoted.
    // The 201 row shows that this holds for other 2xx codes too.
    QTest::newRow("status 404 with JSON body is not parsed")
        << 404 << json << QByteArray(R"({"success":true})") << false << none
        << QVariant(QStringLiteral(R"(HTTP 404: {"success":true})")) << QString();
    QTest::newRow("status 201 is not 200")
        << 201 << json << QByteArray(R"({"success":true})") << false << none
        << QVariant(QStringLiteral(R"(HTTP 201: {"success":true})")) << QString();
    QTest::newRow("redirect is reported, not followed")
        << 302 << QByteArray("text/plain") << QByteArray("moved") << false << none
        << QVariant(QStringLiteral("HTTP 302: moved")) << QString();
    QTest::newRow("error body decoded by its charset")
        << 503 << QByteArray("text/plain; charset=utf-8") << QStringLiteral("维护中").toUtf8()
        << false << none << QVariant(QStringLiteral("HTTP 503: 维护中")) << QString();
    // With no body the message still ends in the colon and the space, so the format does not
    // depend on the content.
    QTest::newRow("empty error body") << 500 << QByteArray() << QByteArray() << false << none
                                      << QVariant(QStringLiteral("HTTP 500: ")) << QString();
}

void TstOrvexApiClient::connect() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QVariant, sessionId);
    QFETCH(QVariant, message);
    QFETCH(QString, messagePrefix);

    TestGatewayServer server;
    server.reply("POST", "/api/v1/connect", {status, contentType, body, {}});
    OrvexApiClient client(server.baseUrl());

    const ConnectResponse response = QCoro::waitFor(client.connect(sampleConnect()));

    QCOMPARE(response.success, success);
    QCOMPARE(optional(response.sessionId), sessionId);
    // Messages made from parser or network errors vary in their wording, so only the prefix is
    // fixed. The size check in the other branch makes sure that some reason follows it.
    if (messagePrefix.isEmpty()) {
        QCOMPARE(optional(response.message), message);
    } else {
        QVERIFY(response.message);
        QVERIFY2(response.message->startsWith(messagePrefix), qPrintable(*response.message));
        QVERIFY(response.message->size() > messagePrefix.size());
    }
}

// Follows the same layout as connect_data(), with `text` in place of the session id and "Command
// failed: " as the prefix.
void TstOrvexApiClient::sendCommand_data() {
    addReplyColumns();
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("message");
    QTest::addColumn<QString>("messagePrefix");

    const QByteArray json = "application/json";
    const QVariant none;
    const QByteArray chineseOutput =
        QStringLiteral(R"({"success":true,"text":"北京 PEK"})").toUtf8();
    // In the raw literal \r\n are JSON escapes, and the expected text holds the real control
    // characters. Line breaks in the output must arrive unchanged.
    QTest::newRow("output") << 200 << json
                            << QByteArray(R"({"success":true,"text":"L1\r\nL2","raw_hex":"4c31"})")
                            << true << QVariant(QStringLiteral("L1\r\nL2")) << none << QString();
    QTest::newRow("json without charset keeps Chinese")
        << 200 << json << chineseOutput << true << QVariant(QStringLiteral("北京 PEK")) << none
        << QString();
    // The JSON syntax is plain ASCII and parses under either charset. Only the text differs: 北京
    // becomes six characters, one for each of its UTF-8 bytes.
    QTest::newRow("text/plain without charset is ISO-8859-1")
        << 200 << QByteArray("text/plain") << chineseOutput << true
        << QVariant(QString::fromLatin1(QStringLiteral("北京 PEK").toUtf8())) << none << QString();
    QTest::newRow("null raw_hex and text")
        << 200 << json << QByteArray(R"({"success":true,"raw_hex":null,"text":null})") << true
        << none << none << QString();
    QTest::newRow("refusal with message")
        << 200 << json << QByteArray(R"({"success":false,"message":"NO SESSION"})") << false << none
        << QVariant(QStringLiteral("NO SESSION")) << QString();
    // raw_hex is not compared in any row, but its type is still checked: a number there fails the
    // command.
    QTest::newRow("number as raw_hex")
        << 200 << json << QByteArray(R"({"success":true,"raw_hex":12})") << false << none << none
        << QStringLiteral("Command failed: ");
    QTest::newRow("number as text") << 200 << json << QByteArray(R"({"success":true,"text":1})")
                                    << false << none << none << QStringLiteral("Command failed: ");
    QTest::newRow("missing success") << 200 << json << QByteArray(R"({"text":"x"})") << false
                                     << none << none << QStringLiteral("Command failed: ");
    QTest::newRow("ascii charset with high byte")
        << 200 << QByteArray("application/json; charset=us-ascii")
        << QByteArray("{\"success\":true,\"text\":\"\xe9\"}") << false << none << none
        << QStringLiteral("Command failed: ");
    QTest::newRow("status 500") << 500 << QByteArray("text/plain") << QByteArray("oops") << false
                                << none << QVariant(QStringLiteral("HTTP 500: oops")) << QString();
}

// The server answers only the route registered for it, so a result from the table also shows that
// the command went to the right path by POST.
void TstOrvexApiClient::sendCommand() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QVariant, text);
    QFETCH(QVariant, message);
    QFETCH(QString, messagePrefix);

    TestGatewayServer server;
    server.reply("POST", "/api/v1/command", {status, contentType, body, {}});
    OrvexApiClient client(server.baseUrl());

    const CommandResponse response =
        QCoro::waitFor(client.sendCommand({QStringLiteral("S1"), QStringLiteral("AV PEKSHA")}));

    QCOMPARE(response.success, success);
    QCOMPARE(optional(response.text), text);
    if (messagePrefix.isEmpty()) {
        QCOMPARE(optional(response.message), message);
    } else {
        QVERIFY(response.message);
        QVERIFY2(response.message->startsWith(messagePrefix), qPrintable(*response.message));
    }
}

void TstOrvexApiClient::connectBodyIsExactBytes() {
    TestGatewayServer server;
    server.reply("POST", "/api/v1/connect", {200, "application/json", R"({"success":true})", {}});
    OrvexApiClient client(server.baseUrl());

    const ConnectRequest request{QStringLiteral("主机.example"), 9000, QStringLiteral("操作员"),
                                 QStringLiteral("p\"w\\1"), true};
    QCoro::waitFor(client.connect(request));

    QCOMPARE(server.requestCount(), 1);
    const auto received = server.lastRequest();
    QCOMPARE(received.method, QByteArray("POST"));
    QCOMPARE(received.path, QByteArray("/api/v1/connect"));
    // The three raw literals join into one string. The order of the keys is part of the
    // expectation, the Chinese text goes out unescaped, and the password p"w\1 gains one backslash
    // before the quote and one before its own backslash.
    const QByteArray expected = QStringLiteral(R"({"host":"主机.example","port":9000,)"
                                               R"("username":"操作员","password":"p\"w\\1",)"
                                               R"("ssl":true})")
                                    .toUtf8();
    QCOMPARE(received.body, expected);
    // header() alone would not reveal a second Content-Type, for instance one added by the network
    // layer, hence the count.
    QCOMPARE(received.headerCount("Content-Type"), 1);
    QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(received.header("Accept"), QByteArray("application/json"));
}

void TstOrvexApiClient::commandBodyIsExactBytes() {
    TestGatewayServer server;
    server.reply("POST", "/api/v1/command", {200, "application/json", R"({"success":true})", {}});
    OrvexApiClient client(server.baseUrl());

    // The "\n" here is a real newline. In the expected body, a raw literal, it is the
    // two-character escape, since JSON strings may not hold a bare line break.
    QCoro::waitFor(client.sendCommand({QStringLiteral("S-1"), QStringLiteral("AV\nPEK 北京")}));

    const auto received = server.lastRequest();
    QCOMPARE(received.path, QByteArray("/api/v1/command"));
    const QByteArray expected =
        QStringLiteral(R"({"session_id":"S-1","cmd":"AV\nPEK 北京"})").toUtf8();
    QCOMPARE(received.body, expected);
    QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(received.header("Accept"), QByteArray("application/json"));
}

void TstOrvexApiClient::disconnectPostsSessionAndIgnoresStatus() {
    TestGatewayServer server;
    server.reply("POST", "/api/v1/disconnect", {500, "text/plain", "gone", {}});
    OrvexApiClient client(server.baseUrl());

    // A status of 500 is still an answer, so it must not be taken for a transport error.
    // closedPortFailsEveryOperation() covers the opposite case, where nothing answers and the call
    // throws.
    QVERIFY(!QCoro::waitFor(disconnectThrows(client, QStringLiteral("S1"))));
    const auto received = server.lastRequest();
    QCOMPARE(received.method, QByteArray("POST"));
    QCOMPARE(received.path, QByteArray("/api/v1/disconnect"));
    const QByteArray expected = R"({"session_id":"S1"})";
    QCOMPARE(received.body, expected);
    QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
}

// A notice is optional, so each fault in this table ends in an empty string and not in an error: a
// missing key, null, a wrong type, broken JSON or a status other than 200.
void TstOrvexApiClient::fetchAd_data() {
    addReplyColumns();
    QTest::addColumn<QString>("text");

    const QByteArray json = "application/json";
    QTest::newRow("content") << 200 << json << QStringLiteral(R"({"content":"欢迎使用"})").toUtf8()
                             << QStringLiteral("欢迎使用");
    QTest::newRow("content missing") << 200 << json << QByteArray("{}") << QString();
    QTest::newRow("content null") << 200 << json << QByteArray(R"({"content":null})") << QString();
    QTest::newRow("content a number") << 200 << json << QByteArray(R"({"content":5})") << QString();
    QTest::newRow("array body") << 200 << json << QByteArray(R"(["x"])") << QString();
    QTest::newRow("not JSON") << 200 << json << QByteArray("hello") << QString();
    QTest::newRow("status 404") << 404 << json << QByteArray(R"({"content":"x"})") << QString();
}

void TstOrvexApiClient::fetchAd() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    TestGatewayServer server;
    server.reply("GET", "/api/v1/ad", {status, contentType, body, {}});
    OrvexApiClient client(server.baseUrl());

    QCOMPARE(QCoro::waitFor(client.fetchAd()), text);
    const auto received = server.lastRequest();
    QCOMPARE(received.method, QByteArray("GET"));
    QCOMPARE(received.header("Accept"), QByteArray("application/json"));
}

void TstOrvexApiClient::fetchAdGivesUpAfterItsTimeout() {
    TestGatewayServer server;
    // Far later than the banner time-out; the server is stopped before it answers.
    server.reply("GET", "/api/v1/ad", {200, "application/json", R"({"content":"late"})", 60s});
    // The two limits are set far apart to show which one applies. With 300 s the answer due after
    // 60 s would still arrive and the text would be "late"; only the 200 ms limit gives the empty
    // string.
    OrvexApiClient client(server.baseUrl(), 300s, 200ms);

    QCOMPARE(QCoro::waitFor(client.fetchAd()), QString());
    // A single request shows that the time-out is not followed by another attempt.
    QCOMPARE(server.requestCount(), 1);
}

void TstOrvexApiClient::connectTimesOut() {
    TestGatewayServer server;
    server.reply("POST", "/api/v1/connect",
                 {200, "application/json", R"({"success":true,"session_id":"S"})", 60s});
    // The second argument is the limit that governs connect(). The answer is due only after 60 s,
    // so the 300 ms must end the wait, and the message has to name that same figure.
    OrvexApiClient client(server.baseUrl(), 300ms);

    const ConnectResponse response = QCoro::waitFor(client.connect(sampleConnect()));

    QVERIFY(!response.success);
    QCOMPARE(optional(response.message), QVariant(QStringLiteral("Connection failed: timed out "
                                                                 "after 300 ms")));
}

// The operations report the same fault in different ways: connect and sendCommand return a failed
// response with a message, fetchAd returns an empty text, and disconnect throws.
void TstOrvexApiClient::closedPortFailsEveryOperation() {
    OrvexApiClient client(closedBaseUrl());

    const ConnectResponse connected = QCoro::waitFor(client.connect(sampleConnect()));
    QVERIFY(!connected.success);
    QVERIFY(!connected.sessionId);
    QVERIFY2(connected.message->startsWith(QStringLiteral("Connection failed: ")),
             qPrintable(*connected.message));

    const CommandResponse command =
        QCoro::waitFor(client.sendCommand({QStringLiteral("S1"), QStringLiteral("DA")}));
    QVERIFY(!command.success);
    QVERIFY2(command.message->startsWith(QStringLiteral("Command failed: ")),
             qPrintable(*command.message));

    QCOMPARE(QCoro::waitFor(client.fetchAd()), QString());

    QVERIFY(QCoro::waitFor(disconnectThrows(client, QStringLiteral("S1"))));
}

void TstOrvexApiClient::httpsWithTrustedCertificateWorks() {
    const TestCertificate certificate = TestCertificate::generate();
    // The certificate is signed by nobody the system knows, so it has to be trusted before the
    // client makes its first connection.
    TestGatewayServer::trustCertificate(certificate.certificatePem);
    TestGatewayServer server(certificate);
    server.reply("POST", "/api/v1/connect",
                 {200, "application/json", R"({"success":true,"session_id":"TLS"})", {}});
    OrvexApiClient client(server.baseUrl());

    const ConnectResponse response = QCoro::waitFor(client.connect(sampleConnect()));

    QVERIFY2(response.success, qPrintable(response.message.value_or(QString())));
    QCOMPARE(optional(response.sessionId), QVariant(QStringLiteral("TLS")));
}

void TstOrvexApiClient::httpsWithUntrustedCertificateFails() {
    // A newly generated certificate that is not passed to trustCertificate(). The one trusted in
    // the test above must not help here.
    TestGatewayServer server(TestCertificate::generate());
    server.reply("POST", "/api/v1/connect",
                 {200, "application/json", R"({"success":true,"session_id":"S"})", {}});
    OrvexApiClient client(server.baseUrl());

    const ConnectResponse response = QCoro::waitFor(client.connect(sampleConnect()));

    QVERIFY(!response.success);
    QVERIFY2(response.message->startsWith(QStringLiteral("Connection failed: ")),
             qPrintable(*response.message));
    // The handshake is refused before any request (and its password) is sent.
    QCOMPARE(server.requestCount(), 0);
}

void TstOrvexApiClient::concurrentRequestsGetTheirOwnAnswers() {
    TestGatewayServer server;
    // Earlier commands answer later, so replies arrive out of order.
    server.handle("POST", "/api/v1/command", [](const testsupport::RecordedRequest& request) {
        const auto json = nlohmann::json::parse(request.body.toStdString());
        const auto cmd = QByteArray::fromStdString(json["cmd"].get<std::string>());
        const int index = cmd.mid(1).toInt();
        // The delay falls as the index grows: C0 is answered after 300 ms and C4 after 60 ms.
        return ScriptedReply{200, "application/json",
                             R"({"success":true,"text":"out-)" + cmd + R"("})",
                             std::chrono::milliseconds((5 - index) * 60)};
    });
    OrvexApiClient client(server.baseUrl());

    // A QCoro task starts running when the function is called, so all five commands are under way
    // before the first result is awaited.
    std::vector<QCoro::Task<CommandResponse>> tasks;
    for (int i = 0; i < 5; ++i)
        tasks.push_back(client.sendCommand({QStringLiteral("S1"), QStringLiteral("C%1").arg(i)}));

    // Results are collected in the order of sending, while the replies come in the reverse order.
    // Handing out answers by arrival would give C0 the text of C4.
    for (int i = 0; i < 5; ++i) {
        const CommandResponse response = QCoro::waitFor(std::move(tasks[i]));
        QCOMPARE(optional(response.text), QVariant(QStringLiteral("out-C%1").arg(i)));
    }
    QCOMPARE(server.requestCount(), 5);
}

void TstOrvexApiClient::requestOutlivesDroppedClient() {
    TestGatewayServer server;
    server.reply("POST", "/api/v1/command",
                 {200, "application/json", R"({"success":true,"text":"OK"})", 100ms});
    auto client = std::make_unique<OrvexApiClient>(server.baseUrl());

    QCoro::Task<CommandResponse> pending =
        client->sendCommand({QStringLiteral("S1"), QStringLiteral("DA")});
    // The answer needs 100 ms, so the client is destroyed while the request is open. What the
    // coroutine still uses must not belong to the client object, and the request must not be
    // aborted with it.
    client.reset();

    const CommandResponse response = QCoro::waitFor(std::move(pending));
    QVERIFY(response.success);
    QCOMPARE(optional(response.text), QVariant(QStringLiteral("OK")));
}

void TstOrvexApiClient::replySizeLimit_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("accepted");

    const QByteArray json = "application/json";
    const QByteArray binary = "application/octet-stream";
    // Sent 17 times, the chunk makes 1088 KiB, which is 64 KiB more than the 1 MiB limit set in
    // the test.
    const QByteArray chunk = noise(64 * 1024);
    // Over the limit as soon as the headers name the length.
    QTest::newRow("declared length over the limit")
        << ScriptedReply{200, binary, chunk, {}, 17, true} << false;
    // No length: counted while it streams in.
    QTest::newRow("streamed over the limit")
        << ScriptedReply{200, json, chunk, {}, 17, false} << false;
    QTest::newRow("endless") << ScriptedReply{200, json, chunk, {}, ScriptedReply::kEndless}
                             << false;
    // The limit applies to failed requests too, and it takes precedence: the expected message
    // speaks of the size and not of HTTP 500.
    QTest::newRow("failure body over the limit")
        << ScriptedReply{500, binary, chunk, {}, 17, false} << false;
    // The limit is inclusive: exactly 1 MiB is accepted, and the next row with a single byte more
    // is refused.
    QTest::newRow("exactly the limit")
        << ScriptedReply{200, json, commandAnswerOfSize(kMiB)} << true;
    QTest::newRow("one byte over the limit")
        << ScriptedReply{200, json, commandAnswerOfSize(kMiB + 1)} << false;
}

// Tests lower the limit to 1 MiB so the cases stay quick.
void TstOrvexApiClient::replySizeLimit() {
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, accepted);

    TestGatewayServer server;
    server.reply("POST", "/api/v1/command", reply);
    OrvexApiClient client(server.baseUrl());
    // Read before it is lowered, so the default is checked in each row as well.
    QCOMPARE(client.maxReplyBytes(), http::kMaxReplyBytes);
    client.setMaxReplyBytes(kMiB);

    const CommandResponse response =
        QCoro::waitFor(client.sendCommand({QStringLiteral("S1"), QStringLiteral("DA")}));

    if (accepted) {
        QVERIFY(response.success);
        // sizeof counts the closing zero byte of the literal, hence the - 1. The empty frame is 26
        // bytes, which leaves 1048550 characters of text, so nothing was cut off.
        QCOMPARE(response.text->size(),
                 kMiB - qsizetype(sizeof(R"({"success":true,"text":""})") - 1));
        return;
    }
    QVERIFY(!response.success);
    QCOMPARE(optional(response.message),
             QVariant(QStringLiteral("Command failed: the answer is larger than 1 MiB")));
}

// Qt's network thread buffers a reply without bound unless told otherwise; an
// endless one must still stop at the real limit without the heap following it.
void TstOrvexApiClient::endlessReplyKeepsMemoryBounded() {
    TestGatewayServer server;
    // The limit stays at its default here, so the client has to take in 16 MiB before it gives up.
    // The random bytes keep compression from hiding the true amount.
    server.reply(
        "POST", "/api/v1/command",
        ScriptedReply{200, "application/json", noise(64 * 1024), {}, ScriptedReply::kEndless});
    OrvexApiClient client(server.baseUrl());

    // Taken after the server and the client exist, so what they already hold is not counted as
    // growth.
    const qint64 before = testsupport::heapBytesInUse();
    testsupport::HeapPeak peak;
    const CommandResponse response =
        QCoro::waitFor(client.sendCommand({QStringLiteral("S1"), QStringLiteral("DA")}));
    const qint64 growth = peak.stop() - before;
    qInfo("heap grew by %.1f MiB", double(growth) / kMiB);

    QCOMPARE(optional(response.message),
             QVariant(QStringLiteral("Command failed: the answer is larger than 16 MiB")));
    // The body up to the limit, its buffer's slack and Qt's bounded read buffer.
    QVERIFY2(
        growth < 48 * kMiB,
        qPrintable(QStringLiteral("heap grew by %1 MiB").arg(double(growth) / kMiB, 0, 'f', 1)));
}

void TstOrvexApiClient::longLineAnswerArrivesWhole() {
    TestGatewayServer server;
    // 1 MiB lies well below the default limit, so the answer must be accepted. The fill is "Q" so
    // that the text can be checked without building a second copy of it.
    server.reply("POST", "/api/v1/command",
                 {200, "application/json", commandAnswerOfSize(kMiB, 'Q')});
    OrvexApiClient client(server.baseUrl());

    const qint64 before = testsupport::heapBytesInUse();
    testsupport::HeapPeak peak;
    const CommandResponse response =
        QCoro::waitFor(client.sendCommand({QStringLiteral("S1"), QStringLiteral("DA")}));
    const qint64 growth = peak.stop() - before;
    qInfo("heap grew by %.1f MiB", double(growth) / kMiB);

    QVERIFY(response.success);
    QVERIFY(response.text);
    // If every character is a "Q", nothing was lost, doubled or decoded wrongly in between. The
    // size check after it allows 64 bytes for the JSON frame, which takes 26.
    QCOMPARE(response.text->count(QLatin1Char('Q')), response.text->size());
    QVERIFY(response.text->size() > kMiB - 64);
    // Body, parsed tree and the UTF-16 text, each held once.
    QVERIFY2(
        growth < 12 * kMiB,
        qPrintable(QStringLiteral("heap grew by %1 MiB").arg(double(growth) / kMiB, 0, 'f', 1)));
}

void TstOrvexApiClient::failureBodyIsCutInTheMessage() {
    TestGatewayServer server;
    // The letters change exactly at the 4096-byte cut, so a single "b" in the message would show
    // that it was made too late.
    server.reply("POST", "/api/v1/command",
                 {502, "text/html", QByteArray(4096, 'a') + QByteArray(100000, 'b')});
    OrvexApiClient client(server.baseUrl());

    const CommandResponse response =
        QCoro::waitFor(client.sendCommand({QStringLiteral("S1"), QStringLiteral("DA")}));

    QVERIFY(!response.success);
    QCOMPARE(optional(response.message),
             QVariant(QStringLiteral("HTTP 502: ") + QString(4096, QLatin1Char('a')) +
                      QStringLiteral("…")));
}

void TstOrvexApiClient::whileSendingRunsOnceBeforeSendReturns_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("messagePrefix");

    // "server" and "closed" are keywords that the test replaces with a base URL, because those
    // ports are known only at run time. Any other value is used as the URL itself.
    QTest::newRow("answered") << QStringLiteral("server") << true << QString();
    QTest::newRow("nothing listens")
        << QStringLiteral("closed") << false << QStringLiteral("Command failed: ");
    // Refused before anything is sent: the task is done before it returns.
    QTest::newRow("plain http to another machine")
        << QStringLiteral("http://192.0.2.10:8787/api/v1") << false
        << QStringLiteral("Command failed: ");
}

void TstOrvexApiClient::whileSendingRunsOnceBeforeSendReturns() {
    QFETCH(QString, where);
    QFETCH(bool, success);
    QFETCH(QString, messagePrefix);

    TestGatewayServer server;
    server.reply("POST", "/api/v1/command",
                 {200, "application/json", R"({"success":true,"text":"OK"})", {}});
    const QString base = where == QLatin1String("server")   ? server.baseUrl()
                         : where == QLatin1String("closed") ? closedBaseUrl()
                                                            : where;
    OrvexApiClient client(base);

    // Counts the calls of the function passed to sendCommand(), which must run on every path,
    // including those where no request can succeed.
    int calls = 0;
    QCoro::Task<CommandResponse> sending =
        client.sendCommand({QStringLiteral("S1"), QStringLiteral("DA")}, [&calls] { ++calls; });
    // Checked before waitFor() is called, so the callback must have run inside sendCommand() and
    // not later from the event loop. The second check, after the task is done, rules out another
    // call on completion.
    QCOMPARE(calls, 1);
    const CommandResponse response = QCoro::waitFor(std::move(sending));

    QCOMPARE(calls, 1);
    QCOMPARE(response.success, success);
    if (!success) {
        QVERIFY(response.message);
        QVERIFY2(response.message->startsWith(messagePrefix), qPrintable(*response.message));
    }
}

void TstOrvexApiClient::commandGoesOutWhileThisThreadIsBusy() {
    // It answers from its own thread and so goes on while this one is blocked. It is declared
    // before the client, which is therefore destroyed first.
    OneRequestServer server;
    OrvexApiClient client(server.baseUrl());

    // The caller's work after Enter (a repaint, a flush) keeps this thread
    // from its event loop; the request must not wait for it to come back.
    bool connected = false;
    QCoro::Task<CommandResponse> sending =
        client.sendCommand({QStringLiteral("S1"), QStringLiteral("AV PEKSHA")}, [&] {
            // Runs inside sendCommand() and blocks this thread for up to 5 s. The connection must
            // be made by another thread in that time, as no event loop is running here.
            connected = server.waitForConnection(5s);
            // Long enough for the network thread to ask for the body.
            std::this_thread::sleep_for(200ms);
        });
    QVERIFY(connected);
    // This wait does not run the event loop either; that happens first in waitFor() below. The
    // request thus has to leave without any help from this thread.
    QVERIFY(server.waitForRequest(5s));
    const QByteArray request = server.request();
    QVERIFY2(request.startsWith("POST /api/v1/command "), request.constData());
    // Checking the end as well as the start shows that the body went out too, and not just the
    // headers.
    QVERIFY2(request.endsWith(R"({"session_id":"S1","cmd":"AV PEKSHA"})"), request.constData());

    const CommandResponse response = QCoro::waitFor(std::move(sending));
    QVERIFY(response.success);
    QCOMPARE(optional(response.text), QVariant(QStringLiteral("OK")));
}

QTEST_GUILESS_MAIN(TstOrvexApiClient)
#include "tst_orvex_api_client.moc"
