#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "main/orvex_app.h"
#include "main/platform_registration.h"

// The start of the app behind the entry point: registrations, interface language,
// theme, root view (built inside `parent` when one is given). `arguments` are the
// program's (`--lang en`).
namespace AppStart {

OrvexApp* start(const std::vector<PlatformRegistration>& registrations,
                const std::function<void(const QString&)>& report,
                OrvexApp::ModelFactory factory = {}, const QStringList& arguments = {},
                QWidget* parent = nullptr);

} // namespace AppStart
