/*
 * Sets up the session model over one buffer and one API client, and answers line queries by
 * looking up the prompt before an offset.
 */
#include "providers/terminal_provider.h"

namespace {
// The banner request has its own limit, adTimeout, five seconds by default.
constexpr std::chrono::seconds kRequestTimeout{300};
} // namespace

TerminalProvider::TerminalProvider() : TerminalProvider(Environment{defaultGatewayUrl(), {}, {}}) {}

// Members initialise in header order: m_environment must stay declared before m_desk and
// m_apiClient, and m_buffer before m_gateway.
TerminalProvider::TerminalProvider(Environment environment, QObject* parent)
    : TerminalTextSource(parent), m_environment(std::move(environment)),
      m_desk(m_environment.desk
                 ? m_environment.desk
                 : std::make_shared<Desk>(m_environment.preferences, m_environment.credentials)),
      m_apiClient(std::make_shared<OrvexApiClient>(m_environment.gatewayUrl, kRequestTimeout,
                                                   m_environment.adTimeout)),
      m_gateway(std::make_unique<GatewaySession>(m_apiClient, m_buffer)) {
    // Connected before loading starts, so changes the desk signals meanwhile arrive here.
    followDesk();
    // Not awaited: the settings arrive later and notify as they load.
    initializePreferences();
}

TerminalProvider::~TerminalProvider() = default;

QList<TerminalProvider::PendingCommand> TerminalProvider::pendingCommands() const {
    return m_gateway->inFlight();
}

bool TerminalProvider::isLinePending(qsizetype offset) const {
    // Matches the promptBefore offset sendCommand registered.
    return m_gateway->isPromptInFlight(m_buffer.promptBefore(offset));
}

bool TerminalProvider::isProposalLine(qsizetype offset) const {
    return m_assistant.isPlacedLine(offset);
}

bool TerminalProvider::dropProposedCommands() {
    if (!m_assistant.drop())
        return false;
    notify();
    return true;
}
