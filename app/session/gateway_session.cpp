#include "session/gateway_session.h"
#include "async/while_alive.h"

#include "models/command_request.h"
#include "services/orvex_api_client.h"

#include <QPointer>
#include <algorithm>

namespace {

constexpr qsizetype kHistoryLimit = 100;

// Detached from the session: it holds the client itself, so it finishes even
// when the model has gone away meanwhile.
QCoro::Task<void> sendDisconnect(std::shared_ptr<OrvexApiClient> client, QString sessionId) {
    try {
        co_await client->disconnect(std::move(sessionId));
    } catch (const std::exception&) {
        // The gateway drops a forgotten session on its own in the end.
    }
}

} // namespace

GatewaySession::GatewaySession(std::shared_ptr<OrvexApiClient> client, const TerminalBuffer& buffer,
                               QObject* parent)
    : QObject(parent), m_client(std::move(client)), m_buffer(buffer) {}

GatewaySession::~GatewaySession() = default;

bool GatewaySession::opens(const ConnectResponse& response) {
    return response.success && response.sessionId && !response.sessionId->isEmpty();
}

QCoro::Task<ConnectResponse> GatewaySession::open(ConnectRequest request) {
    QPointer<GatewaySession> self(this);
    const std::shared_ptr<OrvexApiClient> client = m_client;
    ++m_connectsRunning;
    const ConnectResponse response = co_await client->connect(std::move(request));
    const bool opened = opens(response);
    if (!self) {
        if (opened)
            sendDisconnect(client, *response.sessionId);
        co_return response;
    }
    --m_connectsRunning;
    // The session this answer replaces, or drops on failure, is closed at the
    // gateway too; otherwise it would stay open there until it expires.
    const std::optional<QString> previous = std::exchange(m_sessionId, std::nullopt);
    if (previous && previous != response.sessionId && !m_closing.contains(*previous))
        sendDisconnect(m_client, *previous);
    m_isConnected = opened;
    if (opened)
        m_sessionId = *response.sessionId;
    co_return response;
}

QCoro::Task<bool> GatewaySession::close() {
    const std::optional<QString> closing = m_sessionId;
    if (closing) {
        const std::shared_ptr<OrvexApiClient> client = m_client;
        m_closing.insert(*closing);
        try {
            QCoro::Task<void> disconnecting = client->disconnect(*closing);
            if (!co_await whileAlive(this, std::move(disconnecting)))
                co_return true;
        } catch (const std::exception&) {
            // The session is gone for us either way; the gateway drops it on its own.
        }
        m_closing.remove(*closing);
        // A session opened while this one was closing is not this one's to reset.
        if (m_sessionId != closing)
            co_return !m_sessionId;
    }
    m_isConnected = false;
    m_sessionId.reset();
    co_return true;
}

void GatewaySession::record(const QString& command) {
    m_history.append(command);
    while (m_history.size() > kHistoryLimit)
        m_history.removeFirst();
}

quint64 GatewaySession::addInFlight(const QString& command, qsizetype promptOffset) {
    // The mark stays on the line's ">" and goes when that character does.
    TerminalBuffer::Mark prompt;
    if (promptOffset >= 0)
        prompt = m_buffer.addMark(promptOffset, TerminalBuffer::Gravity::MoveAfter,
                                  TerminalBuffer::OnRemoval::DropWithCharacter);
    m_inFlight.push_back(Entry{++m_lastId, command, std::move(prompt)});
    return m_lastId;
}

void GatewaySession::removeInFlight(quint64 id) {
    std::erase_if(m_inFlight, [id](const Entry& entry) { return entry.id == id; });
}

bool GatewaySession::isPromptInFlight(qsizetype promptOffset) const {
    if (promptOffset < 0)
        return false;
    return std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), [promptOffset](const Entry& entry) {
        return entry.prompt.offset() == promptOffset;
    });
}

QList<GatewaySession::InFlight> GatewaySession::inFlight() const {
    QList<InFlight> entries;
    entries.reserve(static_cast<qsizetype>(m_inFlight.size()));
    for (const Entry& entry : m_inFlight)
        entries.append(InFlight{entry.id, entry.command, entry.prompt.offset()});
    return entries;
}

QCoro::Task<CommandResponse> GatewaySession::send(QString command,
                                                  std::function<void()> whileSending) {
    const std::shared_ptr<OrvexApiClient> client = m_client;
    // A named request: GCC 12 destroys an aggregate temporary inside a
    // co_await expression twice.
    CommandRequest request{m_sessionId.value_or(QString()), std::move(command)};
    co_return co_await client->sendCommand(request, std::move(whileSending));
}
