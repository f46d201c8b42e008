#include "main/app_entry.h"

#include <QApplication>

#include "main/app_start.h"
#include "main/orvex_app.h"
#include "main/theme.h"

namespace AppStart {

OrvexApp* start(const std::vector<PlatformRegistration>& registrations,
                const std::function<void(const QString&)>& report, ProviderScope::Factory factory) {
    PlatformRegistration::runAll(registrations, report);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        Theme::apply(*app);
    return new OrvexApp(std::move(factory));
}

} // namespace AppStart

extern "C" QWidget* sablo_app_main(int, const char* const*) {
    return AppStart::start(PlatformRegistration::defaults(), PlatformRegistration::printToConsole);
}
