/*
 * Runs the start-up steps that set the application names, the settings location and a link opener.
 * defaults() lists the steps and runAll() executes them, turning exceptions into a reported line
 * and a failure count. The order matters: the path the preferences step asks for is derived from
 * the names that the file-system step sets.
 */
#include "main/platform_registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "main/desktop_link_opener.h"

namespace {

void registerFileSystemLocations() {
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("Sablo"));
    // Unset, the name is the executable's; settings belong under the product's.
    if (QCoreApplication::applicationName().isEmpty() ||
        QCoreApplication::applicationName() == QLatin1String("sablo"))
        QCoreApplication::setApplicationName(QStringLiteral("Sablo"));
    // The path contains the organization and application names, so it is asked for only after both
    // are set. Qt merely names the location here; the directory may not exist yet.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (config.isEmpty())
        throw std::runtime_error("no writable configuration location");
    // mkpath() also succeeds when the directory is already there, so later starts pass.
    if (!QDir().mkpath(config))
        throw std::runtime_error("cannot create " + config.toStdString());
}

void registerPreferencesStore() {
    // One INI file in the configuration location on every platform, so the
    // stored settings have the same form everywhere.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (config.isEmpty())
        throw std::runtime_error("no configuration location for the preferences");
    // Format and path must be set before the first default-constructed QSettings, because objects
    // that already exist do not pick them up.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // Constructing the probe loads the file, so a malformed one fails this step; a file that does
    // not exist yet counts as no error.
    QSettings probe;
    if (probe.status() != QSettings::NoError)
        throw std::runtime_error("cannot read " + probe.fileName().toStdString());
}

void registerLinkOpener() {
    // A host that registered its own opener keeps it.
    if (LinkOpener::instance() == nullptr)
        LinkOpener::registerInstance(std::make_shared<DesktopLinkOpener>());
}

} // namespace

std::vector<PlatformRegistration> PlatformRegistration::defaults() {
    return {
        {QStringLiteral("file-system locations"), registerFileSystemLocations},
        {QStringLiteral("preferences store"), registerPreferencesStore},
        {QStringLiteral("link opener"), registerLinkOpener},
    };
}

int PlatformRegistration::runAll(const std::vector<PlatformRegistration>& steps,
                                 const std::function<void(const QString&)>& report) {
    int failures = 0;
    for (const PlatformRegistration& step : steps) {
        QString error;
        try {
            step.run();
            continue;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        ++failures;
        // The two-argument arg() fills both markers in one pass, so a "%1" inside the error text
        // is left as it is.
        report(QStringLiteral("Failed to register %1: %2. The application may not work as "
                              "expected.")
                   .arg(step.facility, error));
    }
    return failures;
}

void PlatformRegistration::printToConsole(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}
