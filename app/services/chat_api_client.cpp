#include "services/chat_api_client.h"

#include "services/http_support.h"
#include "services/reply_readers.h"

#include <QNetworkAccessManager>

namespace {

nlohmann::ordered_json chatBody(const QString& message, const QString& sessionId,
                                const LlmConfig& config, const QString& screenText) {
    using http::toStd;
    nlohmann::ordered_json llm = nlohmann::ordered_json::object();
    llm["base_url"] = toStd(config.baseUrl());
    llm["api_key"] = toStd(config.apiKey());
    llm["model"] = toStd(config.model());

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["message"] = toStd(message);
    body["session_id"] = toStd(sessionId);
    body["llm"] = std::move(llm);
    if (!screenText.isEmpty())
        body["orvex_output"] = toStd(screenText);
    return body;
}

} // namespace

ChatApiClient::ChatApiClient(QString baseUrl, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_maxReplyBytes(http::kMaxReplyBytes),
      m_http(http::makeNetworkAccess()) {}

ChatApiClient::~ChatApiClient() = default;

// Never touches `this` after the co_await: the session model replaces its
// client on every settings save, possibly while a reply is outstanding.
QCoro::Task<ChatResponse> ChatApiClient::sendChat(QString message, QString sessionId,
                                                  LlmConfig config, QString screenText) {
    const QUrl url(m_baseUrl + QStringLiteral("/chat"));
    const QByteArray body = http::dump(chatBody(message, sessionId, config, screenText));
    // Holding the screen text across the wait would make the next keystroke
    // copy the whole text.
    screenText = QString();
    const http::Exchange exchange = co_await http::sendConfidential(
        m_http, http::jsonRequest(url), "POST", body, m_timeout, m_maxReplyBytes);
    co_return reply_readers::readChatReply(exchange);
}
