#include "main/orvex_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "main/provider_scope.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "services/gateway_address.h"
#include "services/settings_preferences_store.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/shutdown_path.h"

namespace {

std::unique_ptr<TerminalProvider> defaultModel(std::shared_ptr<PreferencesStore> preferences) {
    TerminalProvider::Environment environment;
    environment.gatewayUrl = defaultGatewayUrl();
    environment.preferences = std::move(preferences);
    return std::make_unique<TerminalProvider>(std::move(environment));
}

} // namespace

OrvexApp::OrvexApp(ModelFactory factory, std::shared_ptr<DebouncedPreferencesStore> preferences,
                   QWidget* parent)
    : QWidget(parent), m_preferences(std::move(preferences)) {
    setWindowTitle(QStringLiteral("SABLO"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);
    if (!m_preferences)
        m_preferences = std::make_shared<DebouncedPreferencesStore>(
            std::make_shared<SettingsPreferencesStore>());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scope = new ProviderScope(
        [factory = std::move(factory), preferences = m_preferences] {
            return factory ? factory() : defaultModel(preferences);
        },
        this);
    layout->addWidget(m_scope);
    m_pages = new PageStack(m_scope);
    m_scope->setChild(m_pages);
    // The screen is created inside the scope so that it finds the model while
    // it is first built.
    m_home = new TerminalScreen(m_pages);
    m_pages->addWidget(m_home);
    m_pages->setCurrentWidget(m_home);

    m_shutdown = new ShutdownPath(
        [scope = m_scope] { return QList<TerminalProvider*>{scope->existingProvider()}; }, this);
    m_shutdown->addFlush([preferences = m_preferences] { preferences->flush(); });
}

OrvexApp::~OrvexApp() = default;

void OrvexApp::closeSession(std::chrono::milliseconds limit, std::function<void()> done) {
    m_shutdown->run(limit, std::move(done));
}
