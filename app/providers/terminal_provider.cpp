#include "providers/terminal_provider.h"

#include "services/credential_store.h"
#include "services/preferences_store.h"

namespace {
constexpr std::chrono::seconds kRequestTimeout{300};
} // namespace

TerminalProvider::TerminalProvider() : TerminalProvider(Environment{defaultGatewayUrl(), {}, {}}) {}

TerminalProvider::TerminalProvider(Environment environment, QObject* parent)
    : TerminalTextSource(parent), m_environment(std::move(environment)),
      m_apiClient(std::make_unique<OrvexApiClient>(m_environment.gatewayUrl, kRequestTimeout,
                                                   m_environment.adTimeout)) {
    // Not awaited: the settings arrive later and notify as they load.
    initializePreferences();
}

TerminalProvider::~TerminalProvider() = default;
