#include "services/orvex_api_client.h"

#include "services/http_support.h"
#include "services/reply_readers.h"

#include <QNetworkAccessManager>

OrvexApiClient::OrvexApiClient(QString baseUrl, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds adTimeout)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_adTimeout(adTimeout),
      m_maxReplyBytes(http::kMaxReplyBytes), m_http(http::makeNetworkAccess()) {}

OrvexApiClient::~OrvexApiClient() = default;

// The operations copy what they need before the first co_await and never touch
// `this` afterwards, so the client may be dropped while they wait.

QCoro::Task<ConnectResponse> OrvexApiClient::connect(ConnectRequest request) {
    const QUrl url(m_baseUrl + QStringLiteral("/connect"));
    const http::Exchange exchange =
        co_await http::sendConfidential(m_http, http::jsonRequest(url), "POST",
                                        http::dump(request.toJson()), m_timeout, m_maxReplyBytes);
    co_return reply_readers::readConnectReply(exchange);
}

QCoro::Task<CommandResponse> OrvexApiClient::sendCommand(CommandRequest request,
                                                         std::function<void()> whileSending) {
    const QUrl url(m_baseUrl + QStringLiteral("/command"));
    const http::Exchange exchange = co_await http::sendConfidential(
        m_http, http::jsonRequest(url), "POST", http::dump(request.toJson()), m_timeout,
        m_maxReplyBytes, std::move(whileSending));
    co_return reply_readers::readCommandReply(exchange);
}

QCoro::Task<void> OrvexApiClient::disconnect(QString sessionId) {
    const QUrl url(m_baseUrl + QStringLiteral("/disconnect"));
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["session_id"] = http::toStd(sessionId);
    const http::Exchange exchange = co_await http::sendConfidential(
        m_http, http::jsonRequest(url), "POST", http::dump(body), m_timeout, m_maxReplyBytes);
    if (exchange.failed())
        throw GatewayTransportError(exchange.error.toStdString());
}

QCoro::Task<QString> OrvexApiClient::fetchAd() {
    const QUrl url(m_baseUrl + QStringLiteral("/ad"));
    const http::Exchange exchange = co_await http::sendConfidential(
        m_http, http::jsonRequest(url), "GET", {}, m_adTimeout, m_maxReplyBytes);
    co_return reply_readers::readAdReply(exchange);
}
