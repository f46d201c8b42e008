/*
 * Exercises the chat client over real sockets against a scripted local server and checks both
 * directions: the exact bytes it sends, and the response record it makes of each kind of reply.
 * Each call is a coroutine that the tests wait for, so they read from top to bottom. Failures such
 * as a timeout, a refused connection, a bad certificate, an unreadable body or an oversized one
 * must come back as a record of type "error" with a message. The data rows compare the record's
 * printed form, which covers type and fields at once.
 */
#include "services/chat_api_client.h"
#include "support/test_gateway_server.h"

#include <QCoroTask>
#include <QTest>

using namespace std::chrono_literals;
using testsupport::TestCertificate;
using testsupport::TestGatewayServer;

namespace {

LlmConfig sampleConfig() {
    return LlmConfig(QStringLiteral("https://llm.example/v1"), QStringLiteral("sk-测试-key"),
                     QStringLiteral("gpt-4o-mini"));
}

// Runs the event loop until the answer is there. Without screen text a null string is sent, which
// leaves that field out of the body.
ChatResponse ask(ChatApiClient& client, const QString& screenText = QString()) {
    return QCoro::waitFor(client.sendChat(QStringLiteral("查 北京到上海"), QStringLiteral("S1"),
                                          sampleConfig(), screenText));
}

} // namespace

class TstChatApiClient : public QObject {
    Q_OBJECT

private slots:
    void requestBodyIsExactBytes_data();
    void requestBodyIsExactBytes();
    void reply_data();
    void reply();
    void timesOut();
    void closedPortGivesErrorRecord();
    void untrustedCertificateGivesErrorRecord();
    void requestOutlivesDroppedClient();
    void oversizedReplyGivesErrorRecord();
};

// The expected text is compared byte for byte, so it also fixes the field order: message,
// session_id, llm, then orvex_output.
void TstChatApiClient::requestBodyIsExactBytes_data() {
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("screenText");
    QTest::addColumn<QString>("expected");

    // Stops inside the opened session_id string. The session id and the llm part follow, and the
    // latter begins by closing that string.
    const QString head = QStringLiteral(R"({"message":"查 北京到上海","session_id":")");
    // Closes the llm object but not the outer one, so each row must add the final brace, with or
    // without the screen text before it.
    const QString llm =
        QStringLiteral(R"(","llm":{"base_url":"https://llm.example/v1","api_key":"sk-测试-key",)"
                       R"("model":"gpt-4o-mini"})");

    // The input holds a real line break and quotes. In the raw expected string \n and \" are two
    // characters each, the escaped form that must appear in the JSON.
    QTest::newRow("with screen text")
        << QStringLiteral("S1") << QStringLiteral("> DA\n> [AI] 查 \"北京\"")
        << head + QStringLiteral("S1") + llm +
               QStringLiteral(R"(,"orvex_output":"> DA\n> [AI] 查 \"北京\""})");
    QTest::newRow("empty screen leaves the key out")
        << QStringLiteral("S1") << QString() << head + QStringLiteral("S1") + llm + u'}';
    // The id "no-session" is sent like an ordinary one; the client does not drop or replace it.
    QTest::newRow("no session") << QStringLiteral("no-session") << QStringLiteral("x")
                                << head + QStringLiteral("no-session") + llm +
                                       QStringLiteral(R"(,"orvex_output":"x"})");
}

void TstChatApiClient::requestBodyIsExactBytes() {
    QFETCH(QString, sessionId);
    QFETCH(QString, screenText);
    QFETCH(QString, expected);

    TestGatewayServer server;
    server.reply("POST", "/api/v1/chat", {200, "application/json", R"({"type":"explain"})", {}});
    ChatApiClient client(server.baseUrl());

    QCoro::waitFor(
        client.sendChat(QStringLiteral("查 北京到上海"), sessionId, sampleConfig(), screenText));

    // Exactly one request, so a repeated send would fail here.
    QCOMPARE(server.requestCount(), 1);
    const auto received = server.lastRequest();
    QCOMPARE(received.method, QByteArray("POST"));
    QCOMPARE(received.path, QByteArray("/api/v1/chat"));
    QCOMPARE(received.body, expected.toUtf8());
    // The count guards against the header being sent twice, which reading its value alone might
    // not show.
    QCOMPARE(received.headerCount("Content-Type"), 1);
    QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(received.header("Accept"), QByteArray("application/json"));
}

// In the described column stands the printed record. Where prefixOnly is true the text goes on
// with a reason from the parser, whose wording is not fixed here.
void TstChatApiClient::reply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("described");
    QTest::addColumn<bool>("prefixOnly");

    const QByteArray json = "application/json";
    // Commands are kept untrimmed: " DA " shows as two spaces after the comma and one before the
    // bracket.
    QTest::newRow("commands") << 200 << json
                              << QStringLiteral(
                                     R"({"type":"commands","commands":["AV PEKSHA"," DA "],)"
                                     R"("explanation":"查询航班"})")
                                     .toUtf8()
                              << QStringLiteral(
                                     "ChatResponse(type: commands, commands: [AV PEKSHA,  DA ], "
                                     "explanation: 查询航班)")
                              << false;
    // The collected object is accepted but does not appear in the printed record, while missing
    // does.
    QTest::newRow("question")
        << 200 << json
        << QByteArray(R"({"type":"question","message":"When?","collected":{"from":"PEK"},)"
                      R"("missing":["date","city"]})")
        << QStringLiteral("ChatResponse(type: question, message: When?, missing: [date, city])")
        << false;
    QTest::newRow("explain") << 200 << json
                             << QByteArray(R"({"type":"explain","message":"M","data":null})")
                             << QStringLiteral("ChatResponse(type: explain, message: M)") << false;
    // The type "error" is kept for failures the client reports itself. One sent by the service
    // becomes "unknown", with its message preserved.
    QTest::newRow("type error from the service is unknown")
        << 200 << json << QByteArray(R"({"type":"error","message":"llm down"})")
        << QStringLiteral("ChatResponse(type: unknown, message: llm down)") << false;
    // For text/plain without a charset the byte E9 is read as Latin-1 and gives é. Under
    // application/json the same lenience does not apply, as the malformed UTF-8 row shows.
    QTest::newRow("latin-1 reply without charset")
        << 200 << QByteArray("text/plain")
        << QByteArray("{\"type\":\"explain\",\"message\":\"\xe9\"}")
        << QStringLiteral("ChatResponse(type: explain, message: é)") << false;
    // A failure status gives its number and the body, without the prefix that transport and
    // parsing errors carry.
    QTest::newRow("status 500") << 500 << QByteArray("text/plain") << QByteArray("oops")
                                << QStringLiteral(
                                       "ChatResponse(type: error, message: HTTP 500: oops)")
                                << false;
    // Of 5000 characters the first 4096 are kept and an ellipsis marks the cut, so a long error
    // page does not fill the terminal.
    QTest::newRow("long failure body is cut")
        << 503 << QByteArray("text/html") << QByteArray(5000, 'o')
        << QStringLiteral("ChatResponse(type: error, message: HTTP 503: ") +
               QString(4096, QLatin1Char('o')) + QStringLiteral("…)")
        << false;
    // The charset in the header wins over the JSON default: the four bytes decode to two
    // characters as GBK.
    QTest::newRow("GBK reply") << 200 << QByteArray("application/json; charset=GBK")
                               << QByteArray(
                                      "{\"type\":\"explain\",\"message\":\"\xd6\xd0\xce\xc4\"}")
                               << QStringLiteral("ChatResponse(type: explain, message: 中文)")
                               << false;
    // Parsing and printing such a value recurse once per level: a crash, once.
    QTest::newRow("deeply nested commands")
        << 200 << json
        << QByteArray(R"({"type":"commands","commands":[)") + QByteArray(500000, '[') +
               QByteArray(500000, ']') + "]}"
        << QStringLiteral("ChatResponse(type: error, message: 请求失败: the answer is nested "
                          "more than 256 levels deep)")
        << false;
    // A known field of the wrong kind makes the whole answer an error; it is not skipped.
    QTest::newRow("collected as array is invalid")
        << 200 << json << QByteArray(R"({"type":"question","collected":[]})")
        << QStringLiteral("ChatResponse(type: error, message: 请求失败: ") << true;
    QTest::newRow("not JSON") << 200 << json << QByteArray("Internal")
                              << QStringLiteral("ChatResponse(type: error, message: 请求失败: ")
                              << true;
    QTest::newRow("missing type") << 200 << json << QByteArray(R"({"message":"x"})")
                                  << QStringLiteral("ChatResponse(type: error, message: 请求失败: ")
                                  << true;
    // C3 opens a two-byte sequence, but a quote follows. The answer is rejected and the byte is
    // not replaced by a substitute character.
    QTest::newRow("malformed UTF-8")
        << 200 << json << QByteArray("{\"type\":\"explain\",\"message\":\"\xc3\"}")
        << QStringLiteral("ChatResponse(type: error, message: 请求失败: ") << true;
}

void TstChatApiClient::reply() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, described);
    QFETCH(bool, prefixOnly);

    TestGatewayServer server;
    server.reply("POST", "/api/v1/chat", {status, contentType, body, {}});
    ChatApiClient client(server.baseUrl());

    const QString actual = ask(client, QStringLiteral("> ")).toString();

    // The printed record ends in a parenthesis, which accounts for the + 1: a longer text proves
    // that at least one character of reason follows the prefix.
    if (prefixOnly)
        QVERIFY2(actual.startsWith(described) && actual.size() > described.size() + 1,
                 qPrintable(actual));
    else
        QCOMPARE(actual, described);
}

void TstChatApiClient::timesOut() {
    TestGatewayServer server;
    // The server holds its answer for 60 seconds against a client limit of 250 ms, so only the
    // timeout can end the call. The message must name the limit in force.
    server.reply("POST", "/api/v1/chat", {200, "application/json", R"({"type":"explain"})", 60s});
    ChatApiClient client(server.baseUrl(), 250ms);

    const ChatResponse response = ask(client);

    QCOMPARE(response.type, QStringLiteral("error"));
    QCOMPARE(response.message, std::optional(QStringLiteral("请求失败: timed out after 250 ms")));
}

void TstChatApiClient::closedPortGivesErrorRecord() {
    // Nothing listens on this port, so the connection is refused and no server object is needed.
    ChatApiClient client(
        QStringLiteral("http://127.0.0.1:%1/api/v1").arg(TestGatewayServer::closedPort()));

    const ChatResponse response = ask(client);

    QCOMPARE(response.type, QStringLiteral("error"));
    // The message is optional. Reading it is fine here because the type has just been checked and
    // error records carry one.
    QVERIFY(response.message->startsWith(QStringLiteral("请求失败: ")));
}

void TstChatApiClient::untrustedCertificateGivesErrorRecord() {
    // The certificate is made on the spot, so no certificate store on the machine vouches for it.
    TestGatewayServer server(TestCertificate::generate());
    server.reply("POST", "/api/v1/chat", {200, "application/json", R"({"type":"explain"})", {}});
    ChatApiClient client(server.baseUrl());

    const ChatResponse response = ask(client);

    QCOMPARE(response.type, QStringLiteral("error"));
    QVERIFY2(response.message->startsWith(QStringLiteral("请求失败: ")),
             qPrintable(*response.message));
    // Refused at the handshake: the API key never left the process.
    QCOMPARE(server.requestCount(), 0);
}

void TstChatApiClient::requestOutlivesDroppedClient() {
    TestGatewayServer server;
    // The delay of 100 ms makes sure the answer arrives after the client has been destroyed.
    server.reply("POST", "/api/v1/chat",
                 {200, "application/json", R"({"type":"explain","message":"late"})", 100ms});
    auto client = std::make_unique<ChatApiClient>(server.baseUrl());

    // A QCoro task starts running at the call, so the request is already under way when the client
    // goes. Whatever the coroutine needs after that must not live in the client object.
    QCoro::Task<ChatResponse> pending = client->sendChat(
        QStringLiteral("m"), QStringLiteral("no-session"), sampleConfig(), QString());
    // The session model replaces its client on every settings save.
    client.reset();

    // The task can only be moved, not copied, and is used up here.
    const ChatResponse response = QCoro::waitFor(std::move(pending));
    QCOMPARE(response.toString(), QStringLiteral("ChatResponse(type: explain, message: late)"));
}

void TstChatApiClient::oversizedReplyGivesErrorRecord() {
    TestGatewayServer server;
    // An 8 KiB block of spaces sent over and over. Spaces are legal before a JSON value, so it is
    // the size that must end the call, not the content.
    testsupport::ScriptedReply endless{200, "application/json", QByteArray(8192, ' ')};
    endless.repeat = testsupport::ScriptedReply::kEndless;
    server.reply("POST", "/api/v1/chat", endless);
    ChatApiClient client(server.baseUrl());
    // The limit is 262144 bytes, or 32 of the blocks above, and the message gives it as 256 KiB.
    // The reply has no end, so the client has to give up while data is still arriving.
    client.setMaxReplyBytes(256 * 1024);

    const ChatResponse response = ask(client);

    QCOMPARE(response.toString(), QStringLiteral("ChatResponse(type: error, message: 请求失败: "
                                                 "the answer is larger than 256 KiB)"));
}

// Runs without a GUI application: network and event loop are enough, so no display is needed.
QTEST_GUILESS_MAIN(TstChatApiClient)
#include "tst_chat_api_client.moc"
