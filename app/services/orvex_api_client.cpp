#include "services/orvex_api_client.h"

#include "models/protocol_error.h"
#include "services/http_support.h"

#include <QNetworkAccessManager>

namespace {

const QString kConnectFailed = QStringLiteral("Connection failed: ");
const QString kCommandFailed = QStringLiteral("Command failed: ");

template <typename Response> Response failure(QString message) {
    Response response;
    response.success = false;
    response.message = std::move(message);
    return response;
}

// The step shared by connect and command: 200 is parsed, another status is
// reported with its body, everything else becomes `prefix` + description.
template <typename Response>
Response interpret(const http::Exchange& exchange, const QString& prefix) {
    if (exchange.failed())
        return failure<Response>(prefix + exchange.error);
    try {
        if (exchange.status != 200) {
            const auto body = http::decodeBody(exchange.body, exchange.contentType);
            if (!body)
                throw ProtocolError("the answer cannot be decoded by its charset");
            return failure<Response>(http::statusMessage(exchange.status, *body));
        }
        return Response::fromJson(http::parseBodyObject(exchange));
    } catch (const std::exception& error) {
        return failure<Response>(prefix + QString::fromStdString(error.what()));
    }
}

} // namespace

OrvexApiClient::OrvexApiClient(QString baseUrl, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds adTimeout)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_adTimeout(adTimeout),
      m_http(http::makeNetworkAccess()) {}

OrvexApiClient::~OrvexApiClient() = default;

// The operations copy what they need before the first co_await and never touch
// `this` afterwards, so the client may be dropped while they wait.

QCoro::Task<ConnectResponse> OrvexApiClient::connect(ConnectRequest request) {
    const QUrl url(m_baseUrl + QStringLiteral("/connect"));
    const http::Exchange exchange = co_await http::send(m_http, http::jsonRequest(url), "POST",
                                                        http::dump(request.toJson()), m_timeout);
    co_return interpret<ConnectResponse>(exchange, kConnectFailed);
}

QCoro::Task<CommandResponse> OrvexApiClient::sendCommand(CommandRequest request) {
    const QUrl url(m_baseUrl + QStringLiteral("/command"));
    const http::Exchange exchange = co_await http::send(m_http, http::jsonRequest(url), "POST",
                                                        http::dump(request.toJson()), m_timeout);
    co_return interpret<CommandResponse>(exchange, kCommandFailed);
}

QCoro::Task<void> OrvexApiClient::disconnect(QString sessionId) {
    const QUrl url(m_baseUrl + QStringLiteral("/disconnect"));
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["session_id"] = http::toStd(sessionId);
    const http::Exchange exchange =
        co_await http::send(m_http, http::jsonRequest(url), "POST", http::dump(body), m_timeout);
    if (exchange.failed())
        throw GatewayTransportError(exchange.error.toStdString());
}

QCoro::Task<QString> OrvexApiClient::fetchAd() {
    const QUrl url(m_baseUrl + QStringLiteral("/ad"));
    const http::Exchange exchange =
        co_await http::send(m_http, http::jsonRequest(url), "GET", {}, m_adTimeout);
    if (exchange.failed() || exchange.status != 200)
        co_return QString();
    try {
        const nlohmann::ordered_json json = http::parseBodyObject(exchange);
        const auto content = json.find("content");
        if (content == json.end() || content->is_null())
            co_return QString();
        co_return http::toQString(*content);
    } catch (const ProtocolError&) {
        co_return QString();
    }
}
