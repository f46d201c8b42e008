#pragma once

#include "models/chat_response.h"
#include "models/llm_config.h"
#include "services/gateway_address.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

// Client of the assistant service ("/chat" under the gateway base address).
class ChatApiClient {
public:
    explicit ChatApiClient(QString baseUrl = defaultGatewayUrl(),
                           std::chrono::milliseconds timeout = std::chrono::seconds(300));
    ~ChatApiClient();
    ChatApiClient(const ChatApiClient&) = delete;
    ChatApiClient& operator=(const ChatApiClient&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }
    // Replies longer than this are refused (default http::kMaxReplyBytes).
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Never throws: failures come back as a record of type "error".
    QCoro::Task<ChatResponse> sendChat(QString message, QString sessionId, LlmConfig config,
                                       QString screenText);

private:
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxReplyBytes;
    // Shared with the requests in flight (see http::NetworkAccess).
    std::shared_ptr<QNetworkAccessManager> m_http;
};
