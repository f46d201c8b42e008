#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

#include <QPointer>

namespace {
// Detached from the model: the client's disconnect touches nothing of it once
// the request is out, so the model may go away meanwhile.
QCoro::Task<void> sendDisconnect(OrvexApiClient& client, QString sessionId) {
    try {
        co_await client.disconnect(std::move(sessionId));
    } catch (const std::exception&) {
        // The gateway drops a forgotten session on its own in the end.
    }
}
} // namespace

void TerminalProvider::setConnectionParams(const QString& host, qint64 port,
                                           const QString& username, const QString& password,
                                           bool ssl) {
    m_host = terminal_text::normalizeHost(host);
    m_port = port;
    m_username = username;
    m_password = password;
    m_ssl = ssl;
    notify();
}

void TerminalProvider::closeSessionInBackground(const QString& sessionId) {
    sendDisconnect(*m_apiClient, sessionId);
}

QCoro::Task<bool> TerminalProvider::connect() {
    ConnectRequest request{m_host, static_cast<int>(m_port), m_username, m_password, m_ssl};
    QPointer<TerminalProvider> self(this);
    // Screens disable their connect buttons meanwhile.
    ++m_connectsRunning;
    notify();
    const ConnectResponse response = co_await m_apiClient->connect(std::move(request));
    if (!self)
        co_return false;
    --m_connectsRunning;
    // The session this answer replaces, or drops on failure, is closed at the
    // gateway too; otherwise it would stay open there until it expires.
    const std::optional<QString> previous = std::exchange(m_sessionId, std::nullopt);
    if (previous && previous != response.sessionId)
        closeSessionInBackground(*previous);

    if (!response.success || !response.sessionId || response.sessionId->isEmpty()) {
        m_isConnected = false;
        appendContent(
            QStringLiteral("ERROR: ") +
            terminal_text::messageOr(response.message, QStringLiteral("Connection failed")));
        notify();
        co_return false;
    }

    // The session is open from the moment the answer arrives; the report names
    // the parameters of that moment.
    m_isConnected = true;
    m_sessionId = *response.sessionId;
    appendContent(QStringLiteral("Connected to %1:%2").arg(m_host).arg(m_port));
    appendContent(QStringLiteral("Session: ") + *response.sessionId);

    QString banner;
    try {
        banner = co_await m_apiClient->fetchAd();
    } catch (const std::exception&) {
        banner.clear();
    }
    if (!self)
        co_return false;

    if (!banner.isEmpty())
        appendRawContent(banner);
    appendPrompt();
    notify();
    co_return true;
}

QCoro::Task<void> TerminalProvider::disconnect() {
    QPointer<TerminalProvider> self(this);
    if (m_sessionId) {
        try {
            co_await m_apiClient->disconnect(*m_sessionId);
        } catch (const std::exception&) {
            // The session is gone for us either way; the gateway drops it on its own.
        }
        if (!self)
            co_return;
    }
    m_isConnected = false;
    m_sessionId.reset();
    appendContent(QStringLiteral("Disconnected"));
    notify();
}
