#include "main/app_entry.h"

#include <QApplication>
#include <QPointer>
#include <chrono>

#include "language/interface_language.h"
#include "main/app_start.h"
#include "main/orvex_app.h"
#include "screens/terminal/terminal_view_accessible.h"
#include "services/settings_preferences_store.h"
#include "style/theme.h"
#include "workspace/debounced_preferences_store.h"

namespace AppStart {

OrvexApp* start(const std::vector<PlatformRegistration>& registrations,
                const std::function<void(const QString&)>& report, OrvexApp::ModelFactory factory,
                const QStringList& arguments) {
    PlatformRegistration::runAll(registrations, report);
    // Opened once the registrations have chosen the store's place and format.
    auto preferences =
        std::make_shared<DebouncedPreferencesStore>(std::make_shared<SettingsPreferencesStore>());
    // Before the first widget, so every text is made in the chosen language.
    InterfaceLanguage::install(InterfaceLanguage::choose(arguments, preferences, report),
                               InterfaceLanguage::translationsDirectory(), report);
    TerminalViewAccessible::install();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        Theme::apply(*app);
    return new OrvexApp(std::move(factory), std::move(preferences));
}

} // namespace AppStart

namespace {
// The root handed to the engine; the engine owns it.
QPointer<OrvexApp> s_root;
constexpr std::chrono::seconds kCloseLimit{2};
} // namespace

extern "C" QWidget* sablo_app_main(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    s_root = AppStart::start(PlatformRegistration::defaults(), PlatformRegistration::printToConsole,
                             {}, arguments);
    return s_root;
}

extern "C" void sablo_app_before_close(void (*done)(void* context), void* context) {
    if (!s_root) {
        done(context);
        return;
    }
    s_root->closeSession(kCloseLimit, [done, context] { done(context); });
}
