#pragma once

#include "models/command_request.h"
#include "models/command_response.h"
#include "models/connect_request.h"
#include "models/connect_response.h"
#include "services/gateway_address.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// Raised by OrvexApiClient::disconnect when the gateway cannot be reached.
class GatewayTransportError : public std::runtime_error {
public:
    explicit GatewayTransportError(const std::string& what) : std::runtime_error(what) {}
};

// Client of the terminal gateway: connect, command, disconnect and banner.
// Not a QObject on purpose: its connect/disconnect are protocol operations.
class OrvexApiClient {
public:
    explicit OrvexApiClient(QString baseUrl = defaultGatewayUrl(),
                            std::chrono::milliseconds timeout = std::chrono::seconds(300),
                            std::chrono::milliseconds adTimeout = std::chrono::seconds(5));
    ~OrvexApiClient();
    OrvexApiClient(const OrvexApiClient&) = delete;
    OrvexApiClient& operator=(const OrvexApiClient&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }
    // Replies longer than this are refused (default http::kMaxReplyBytes).
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    // Never throws: every failure becomes success=false with a message.
    QCoro::Task<ConnectResponse> connect(ConnectRequest request);
    // `whileSending` runs once the request has started (see http::send).
    QCoro::Task<CommandResponse> sendCommand(CommandRequest request,
                                             std::function<void()> whileSending = {});
    // Throws GatewayTransportError on a transport failure; status and body are ignored.
    QCoro::Task<void> disconnect(QString sessionId);
    // The banner text; empty on every failure.
    QCoro::Task<QString> fetchAd();

private:
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_adTimeout;
    qint64 m_maxReplyBytes;
    // Shared with the requests in flight (see http::NetworkAccess).
    std::shared_ptr<QNetworkAccessManager> m_http;
};
