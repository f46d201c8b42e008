// Placeholder bodies, replaced by the protocol work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "services/chat_api_client.h"
#include "services/orvex_api_client.h"

#include <QNetworkAccessManager>

// The shared_ptr member takes ownership from the temporary unique_ptr.
OrvexApiClient::OrvexApiClient(QString baseUrl, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds adTimeout)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_adTimeout(adTimeout),
      m_http(std::make_unique<QNetworkAccessManager>()) {}
OrvexApiClient::~OrvexApiClient() = default;
// The co_return makes this a coroutine, so the caller can await it like a real exchange. It yields
// a value-initialised response without sending anything, whatever the request holds.
QCoro::Task<ConnectResponse> OrvexApiClient::connect(ConnectRequest request) { co_return {}; }
QCoro::Task<CommandResponse> OrvexApiClient::sendCommand(CommandRequest request) { co_return {}; }
// Completes without contacting the gateway, so GatewayTransportError is not thrown from here.
QCoro::Task<void> OrvexApiClient::disconnect(QString sessionId) { co_return; }
// An empty string, the same result the header promises for a failed fetch.
QCoro::Task<QString> OrvexApiClient::fetchAd() { co_return {}; }

ChatApiClient::ChatApiClient(QString baseUrl, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout),
      m_http(std::make_unique<QNetworkAccessManager>()) {}
ChatApiClient::~ChatApiClient() = default;
// Ignores its four arguments and yields a default ChatResponse.
QCoro::Task<ChatResponse> ChatApiClient::sendChat(QString message, QString sessionId,
                                                  LlmConfig config, QString screenText) {
    co_return ChatResponse{};
}
