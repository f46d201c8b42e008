#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class QNetworkAccessManager;

// Shared pieces of the HTTP clients: the exchange, body decoding by charset, JSON, messages.
namespace http {

// A client's HTTP connection pool, going through the chosen proxy (see
// NetworkProxy). Requests in flight share ownership, so a client dropped while
// it waits does not strand them.
using NetworkAccess = std::shared_ptr<QNetworkAccessManager>;
NetworkAccess makeNetworkAccess();

// One finished exchange: an HTTP answer (any status), or a failure before one
// arrived (network, TLS, time-out) with its description in `error`.
struct Exchange {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QString error;

    bool failed() const { return !error.isEmpty(); }
};

// The largest reply body a client takes. Gateway and assistant answers are a
// few kilobytes of text; anything near this is broken or hostile, and reading
// it whole would cost several times its size in memory.
inline constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

// How much of a failure body goes into a message; longer ones end in "…".
inline constexpr qsizetype kShownFailureBodyBytes = 4 * 1024;

// JSON nested deeper than this is refused: the protocol's records are flat,
// and printing or copying a deep tree recurses once per level.
inline constexpr int kMaxJsonDepth = 256;

// A request carrying exactly the protocol's two headers.
QNetworkRequest jsonRequest(const QUrl& url);

// Sends `request` ("GET", "POST", ...) and waits for the whole answer, at most
// `timeout`, with the client's User-Agent. Redirects are not followed: a 3xx is
// an answer like any other. A proxy that wants credentials it did not get (or
// refuses those it got) fails the exchange with NetworkProxy::refusedText(), one
// that refuses the connection or has no address with NetworkProxy::unreachableText().
// The body is read as it arrives; one longer than `maxReplyBytes` is abandoned
// and the exchange fails with a message saying so. Never throws.
// The request starts before this returns. `whileSending`, the caller's work
// that need not wait for the answer, runs then, once, before this returns;
// afterwards the request takes the body it asks for from this thread at once,
// instead of on the event loop's next turn after that work.
QCoro::Task<Exchange> send(NetworkAccess network, QNetworkRequest request, QByteArray verb,
                           QByteArray body, std::chrono::milliseconds timeout,
                           qint64 maxReplyBytes = kMaxReplyBytes,
                           std::function<void()> whileSending = {});

// As send(), for requests that carry what no one else may read (passwords,
// session ids, keys): a plain http:// address other than this machine fails
// with cleartextRefusal() before anything is sent. (Plain http:// never goes
// through a proxy; see NetworkProxy.)
// `whileSending` runs as for send(), also when the request is refused.
QCoro::Task<Exchange> sendConfidential(NetworkAccess network, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::chrono::milliseconds timeout,
                                       qint64 maxReplyBytes = kMaxReplyBytes,
                                       std::function<void()> whileSending = {});

// localhost, 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString& host);
// Why `url` may not carry such a request: a plain http:// address whose host
// is not loopback. Empty when it may.
QString cleartextRefusal(const QUrl& url);

// "the answer is larger than 16 MiB" for a limit of 16 MiB.
QString tooLargeText(qint64 maxReplyBytes);

// Decodes a body by the charset of its content-type header (a missing header
// counts as application/octet-stream): UTF-8, ISO-8859-1 and ASCII by their
// usual names, any other charset the platform's converters know by its name,
// ISO-8859-1 for the rest. Strict: nullopt on a malformed byte sequence (also
// one cut off at the end), or a byte above 127 in ASCII.
std::optional<QString> decodeBody(QByteArrayView body, const QByteArray& contentType);

// Parses decoded text as a JSON object; throws ProtocolError otherwise.
nlohmann::ordered_json parseObject(const QString& text);

// Parses a body as a JSON object, by the charset rule of decodeBody. A UTF-8
// (or plain ASCII) body is parsed straight from its bytes. Throws
// ProtocolError when it cannot be decoded or is not a JSON object.
nlohmann::ordered_json parseBodyObject(const Exchange& exchange);

// "HTTP " + status + ": " + body.
QString statusMessage(int status, const QString& body);

// The status message for an answer that is not the expected one, with only
// the first kShownFailureBodyBytes of its body, then "…". Throws
// ProtocolError when that part cannot be decoded.
QString statusMessage(const Exchange& exchange);

// Compact UTF-8 JSON with non-ASCII characters unescaped.
QByteArray dump(const nlohmann::ordered_json& json);

// Reads a JSON string value as QString; throws ProtocolError for another kind.
QString toQString(const nlohmann::ordered_json& value);
std::string toStd(const QString& text);

} // namespace http
