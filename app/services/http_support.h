#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class QNetworkAccessManager;

// Shared pieces of the HTTP clients: the exchange, body decoding by charset, JSON, messages.
namespace http {

// A client's HTTP connection pool. Requests in flight share ownership, so a
// client dropped while it waits does not strand them.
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

// A request carrying exactly the protocol's two headers.
QNetworkRequest jsonRequest(const QUrl& url);

// Sends `request` ("GET", "POST", ...) and waits for the whole answer, at most
// `timeout`. Redirects are not followed: a 3xx is an answer like any other.
// Never throws.
QCoro::Task<Exchange> send(NetworkAccess network, QNetworkRequest request, QByteArray verb,
                           QByteArray body, std::chrono::milliseconds timeout);

// Decodes a body by the charset of its content-type header (a missing header
// counts as application/octet-stream). Strict: returns nullopt on malformed
// UTF-8 or a byte above 127 in ASCII.
std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType);

// Parses decoded text as a JSON object; throws ProtocolError otherwise.
nlohmann::ordered_json parseObject(const QString& text);

// decodeBody, then parseObject; throws ProtocolError on either failure.
nlohmann::ordered_json parseBodyObject(const Exchange& exchange);

// "HTTP " + status + ": " + body.
QString statusMessage(int status, const QString& body);

// Compact UTF-8 JSON with non-ASCII characters unescaped.
QByteArray dump(const nlohmann::ordered_json& json);

// Reads a JSON string value as QString; throws ProtocolError for another kind.
QString toQString(const nlohmann::ordered_json& value);
std::string toStd(const QString& text);

} // namespace http
