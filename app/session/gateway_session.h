#pragma once

// One model's sessions at the gateway: connect, disconnect, the commands in
// flight and the history. A disconnect resets only the session it closed.

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/command_response.h"
#include "models/connect_request.h"
#include "models/connect_response.h"
#include "text/terminal_buffer.h"

class OrvexApiClient;

class GatewaySession : public QObject {
    Q_OBJECT

public:
    // A command sent whose answer has not arrived yet.
    struct InFlight {
        quint64 id = 0;
        QString command;
        // The ">" of the line it was sent from; -1 once that line has been edited away.
        qsizetype promptOffset = -1;
    };

    GatewaySession(std::shared_ptr<OrvexApiClient> client, const TerminalBuffer& buffer,
                   QObject* parent = nullptr);
    ~GatewaySession() override;

    // The answer opened a session: success with a non-empty identifier.
    static bool opens(const ConnectResponse& response);

    OrvexApiClient& client() const { return *m_client; }
    bool isConnected() const { return m_isConnected; }
    const std::optional<QString>& sessionId() const { return m_sessionId; }
    bool isConnecting() const { return m_connectsRunning > 0; }
    bool isClosing() const { return m_sessionId && m_closing.contains(*m_sessionId); }

    // Opens a session. The answer's session replaces the current one, which is
    // then closed at the gateway (unless a disconnect is closing it already);
    // a failure leaves none. Gone before the answer: a session it opened is
    // closed, never left open at the gateway.
    QCoro::Task<ConnectResponse> open(ConnectRequest request);
    // Closes the current session, if any. Afterwards the state is reset only
    // when that session is still the current one: a session opened meanwhile
    // stays. True when no session is open afterwards.
    QCoro::Task<bool> close();

    // The history: commands sent, oldest first, at most 100.
    const QStringList& history() const { return m_history; }
    void record(const QString& command);
    void clearHistory() { m_history.clear(); }

    // Commands in flight, each on the ">" of its line (a mark).
    quint64 addInFlight(const QString& command, qsizetype promptOffset);
    void removeInFlight(quint64 id);
    bool isPromptInFlight(qsizetype promptOffset) const;
    QList<InFlight> inFlight() const;
    // Sends `command` on the current session; the caller checked there is one.
    // `whileSending` runs once the request has started, before this returns.
    QCoro::Task<CommandResponse> send(QString command, std::function<void()> whileSending = {});

private:
    struct Entry {
        quint64 id = 0;
        QString command;
        TerminalBuffer::Mark prompt;
    };

    std::shared_ptr<OrvexApiClient> m_client;
    const TerminalBuffer& m_buffer;
    bool m_isConnected = false;
    std::optional<QString> m_sessionId;
    int m_connectsRunning = 0;
    QSet<QString> m_closing; // sessions a disconnect is closing
    QStringList m_history;
    std::vector<Entry> m_inFlight;
    quint64 m_lastId = 0;
};
