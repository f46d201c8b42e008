#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "main/platform_registration.h"
#include "main/provider_scope.h"

class OrvexApp;

// The start of the app behind the entry point: registrations, theme, root view.
namespace AppStart {

OrvexApp* start(const std::vector<PlatformRegistration>& registrations,
                const std::function<void(const QString&)>& report,
                ProviderScope::Factory factory = {});

} // namespace AppStart
