#include "main/orvex_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "actions/area_key_map.h"
#include "areas/work_areas.h"
#include "desk/desk.h"
#include "main/session_log_notice.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "services/gateway_address.h"
#include "services/settings_preferences_store.h"
#include "sessionlog/session_log.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/shutdown_path.h"
#include "workspace/workspace.h"

OrvexApp::OrvexApp(ModelFactory factory, std::shared_ptr<DebouncedPreferencesStore> preferences,
                   std::shared_ptr<Desk> desk, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)), m_preferences(std::move(preferences)),
      m_desk(std::move(desk)) {
    setWindowTitle(QStringLiteral("SABLO"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);
    if (!m_preferences)
        m_preferences = std::make_shared<DebouncedPreferencesStore>(
            std::make_shared<SettingsPreferencesStore>());
    if (!m_desk)
        m_desk = std::make_shared<Desk>(m_preferences);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pages = new PageStack(this);
    layout->addWidget(m_pages);

    // Off unless chosen on the settings page; old files go at start.
    m_sessionLog = new SessionLog(SessionLog::defaultFolder(), this);
    m_sessionLog->restore(*m_preferences);
    new SessionLogNotice(m_sessionLog, this);

    m_areaKeys = new AreaKeyMap(this, this);
    m_areas = new WorkAreas(
        m_pages, m_areaKeys, [this] { return makeModel(); }, m_preferences, this, m_sessionLog);
    m_areas->restore();

    m_shutdown = new ShutdownPath([this] { return m_areas->models(); }, this);
    // The layout goes into the writer before the writer's last flush.
    m_shutdown->addFlush([this] { m_areas->save(); });
    m_shutdown->addFlush([preferences = m_preferences] { preferences->flush(); });
}

// The screens go before their models, and both before the pages they lie on.
OrvexApp::~OrvexApp() {
    // Left to QObject, the areas would go after m_pages, which was created first, and after the
    // members m_factory and m_preferences.
    delete m_areas;
    m_areas = nullptr;
}

QList<Workspace*> OrvexApp::workspaces() const {
    return m_areas->workspaces();
}

QWidget* OrvexApp::homePage() const {
    return m_pages->widget(0);
}

TerminalScreen* OrvexApp::homeScreen() const {
    return m_areas ? m_areas->currentScreen() : nullptr;
}

std::unique_ptr<TerminalProvider> OrvexApp::makeModel() const {
    if (m_factory)
        return m_factory(m_desk);
    TerminalProvider::Environment environment;
    environment.gatewayUrl = defaultGatewayUrl();
    environment.preferences = m_preferences;
    environment.desk = m_desk;
    return std::make_unique<TerminalProvider>(std::move(environment));
}

void OrvexApp::closeSession(std::chrono::milliseconds limit, std::function<void()> done) {
    m_shutdown->run(limit, std::move(done));
}
