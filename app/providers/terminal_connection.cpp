#include "providers/terminal_provider.h"

#include "providers/terminal_text.h"

#include <QPointer>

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

QCoro::Task<bool> TerminalProvider::connect() {
    ConnectRequest request{m_host, static_cast<int>(m_port), m_username, m_password, m_ssl};
    QPointer<TerminalProvider> self(this);
    // The session the answer replaces, or drops on failure.
    const std::optional<QString> previous = sessionId();
    // Started before the notification, so screens see it running and disable
    // their connect buttons meanwhile.
    QCoro::Task<ConnectResponse> opening = m_gateway->open(std::move(request));
    emit connectionChanged();
    notify();
    const ConnectResponse response = co_await std::move(opening);
    if (!self)
        co_return false;
    const bool replaced = previous && previous != sessionId();

    if (!GatewaySession::opens(response)) {
        const QString error =
            QStringLiteral("ERROR: ") +
            terminal_text::messageOr(response.message, QStringLiteral("Connection failed"));
        appendContent(error);
        emit connectionChanged();
        notify();
        if (replaced)
            emit sessionClosed(*previous);
        if (self)
            emit outputWritten(error);
        co_return false;
    }

    // The session is open from the moment the answer arrives; the report names
    // the parameters of that moment.
    appendContent(QStringLiteral("Connected to %1:%2").arg(m_host).arg(m_port));
    appendContent(QStringLiteral("Session: ") + *response.sessionId);
    // Told now rather than after the banner: commands may go out meanwhile.
    if (replaced)
        emit sessionClosed(*previous);
    if (!self)
        co_return false;
    emit sessionOpened(*response.sessionId);
    if (!self)
        co_return false;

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
    emit connectionChanged();
    notify();
    if (!banner.isEmpty())
        emit outputWritten(banner);
    co_return true;
}

QCoro::Task<void> TerminalProvider::disconnect() {
    QPointer<TerminalProvider> self(this);
    const std::optional<QString> closing = sessionId();
    const bool closed = co_await m_gateway->close();
    if (!self)
        co_return;
    // A session opened while the old one was closing stays, without a
    // "Disconnected" under its prompt.
    if (closed)
        appendContent(QStringLiteral("Disconnected"));
    emit connectionChanged();
    notify();
    if (closing)
        emit sessionClosed(*closing);
}
