#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace testsupport {

// What the server answers to one request. An empty content type sends an
// empty Content-Type header, which carries no media type.
struct ScriptedReply {
    static constexpr qint64 kEndless = -1;

    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::chrono::milliseconds delay{0};
    // The body is sent this many times in a row; kEndless streams it until the
    // client hangs up. Repeated bodies go out in chunks, with a declared length
    // only when `declareLength` is set (never for an endless one).
    qint64 repeat = 1;
    bool declareLength = false;
};

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First value of a header, compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
};

// A self-signed certificate for 127.0.0.1 (CN and IP SAN), made at run time.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray privateKeyPem;

    static TestCertificate generate();
};

// A scripted HTTP(S) server on 127.0.0.1 with an ephemeral port, run on its
// own threads. Requests to unscripted paths get 404 and are recorded too.
class TestGatewayServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    TestGatewayServer();
    explicit TestGatewayServer(const TestCertificate& certificate);
    ~TestGatewayServer();
    TestGatewayServer(const TestGatewayServer&) = delete;
    TestGatewayServer& operator=(const TestGatewayServer&) = delete;

    // Full server paths, e.g. "/api/v1/connect". Later scripts replace earlier ones.
    void reply(const QByteArray& method, const QByteArray& path, ScriptedReply reply);
    // The handler runs on a server thread; it must be thread-safe.
    void handle(const QByteArray& method, const QByteArray& path, Handler handler);

    bool isValid() const { return m_port > 0; }
    int port() const { return m_port; }
    bool isHttps() const { return m_https; }
    // "http(s)://127.0.0.1:<port>"
    QString rootUrl() const;
    // rootUrl() + "/api/v1"
    QString baseUrl() const;

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    // The last request; an empty record when none arrived.
    RecordedRequest lastRequest() const;
    void clearRequests();

    // A port on 127.0.0.1 where nothing listens (bound once, then released).
    static int closedPort();
    // Adds the PEM certificate to the process-wide default TLS configuration
    // so clients created afterwards trust it.
    static void trustCertificate(const QByteArray& certificatePem);

private:
    void start();
    void serve(const httplib::Request& request, httplib::Response& response);
    // Sleeps up to `delay`, returning early when the server stops.
    void waitFor(std::chrono::milliseconds delay);
    bool stopping() const;
    void streamRepeated(const ScriptedReply& reply, httplib::Response& response);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_https = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::pair<QByteArray, QByteArray>, Handler> m_handlers;
    QList<RecordedRequest> m_requests;
};

} // namespace testsupport
