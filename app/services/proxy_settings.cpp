/*
 * Converts the proxy choice to and from its stored form. Loading reads the plain fields first,
 * falls back to system mode if they do not add up to a usable manual proxy, and only then awaits
 * the password. Saving goes the other way round, with the password first and the four preferences
 * after it. A failing credential store stops neither direction, while a failing preferences write
 * ends the save with its exception.
 */
#include "services/proxy_settings.h"

#include "services/credential_store.h"
#include "services/preferences_store.h"

namespace {

const QString kModeKey = QStringLiteral("network_proxy_mode");
const QString kHostKey = QStringLiteral("network_proxy_host");
const QString kPortKey = QStringLiteral("network_proxy_port");
const QString kUserKey = QStringLiteral("network_proxy_user");

} // namespace

QString ProxySettings::modeName(Mode mode) {
    switch (mode) {
    case Mode::None:
        return QStringLiteral("none");
    case Mode::Manual:
        return QStringLiteral("manual");
    // Leaves the switch for the shared return, so a value outside the enumeration is also named
    // "system".
    case Mode::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ProxySettings::Mode> ProxySettings::parseMode(const QString& name) {
    // Compares against modeName, so both directions share one spelling. The match is exact:
    // "Manual" gives nullopt.
    for (const Mode mode : {Mode::System, Mode::None, Mode::Manual}) {
        if (name == modeName(mode))
            return mode;
    }
    return std::nullopt;
}

bool ProxySettings::isComplete() const {
    if (mode != Mode::Manual)
        return true;
    return !host.isEmpty() && port >= 1 && port <= 65535;
}

QCoro::Task<ProxySettings> ProxySettings::load(PreferencesStore& prefs,
                                               CredentialStore& credentials) {
    ProxySettings settings;
    // A missing key becomes an empty string, which matches no mode, so absent and unknown names
    // both end as System.
    settings.mode = parseMode(prefs.getString(kModeKey).value_or(QString())).value_or(Mode::System);
    settings.host = prefs.getString(kHostKey).value_or(QString());
    bool isNumber = false;
    // "8080" gives 8080; "abc" or an empty string gives 0. "70000" still parses and is caught by
    // isComplete below.
    const int port = prefs.getString(kPortKey).value_or(QString()).toInt(&isNumber);
    settings.port = isNumber ? port : 0;
    settings.user = prefs.getString(kUserKey).value_or(QString());
    // Only the mode is reset; host, port and user keep what was read.
    if (!settings.isComplete())
        settings.mode = Mode::System;
    // Plain statements around each co_await: GCC 12 mishandles temporaries
    // inside a co_await expression.
    std::optional<QString> password;
    try {
        password = co_await credentials.read(credential_keys::proxyPassword());
    } catch (const CredentialStoreError&) {
        // The caller sees it through credentials.isAvailable().
    }
    settings.password = password.value_or(QString());
    co_return settings;
}

QCoro::Task<void> ProxySettings::save(PreferencesStore& prefs, CredentialStore& credentials) const {
    // A copy: the record may be a temporary of the caller's that is gone
    // before the stores answer.
    const ProxySettings settings = *this;
    try {
        // An empty password removes the entry, otherwise the next load would bring the old one
        // back.
        if (settings.password.isEmpty())
            co_await credentials.remove(credential_keys::proxyPassword());
        else
            co_await credentials.write(credential_keys::proxyPassword(), settings.password);
    } catch (const CredentialStoreError&) {
        // The password lives on in the applied proxy for this run only.
    }
    // The writes run in turn, so an exception from one skips those after it.
    co_await prefs.setString(kModeKey, modeName(settings.mode));
    co_await prefs.setString(kHostKey, settings.host);
    // An unset port is stored as an empty string, which load reads back as 0.
    const QString port = settings.port > 0 ? QString::number(settings.port) : QString();
    co_await prefs.setString(kPortKey, port);
    co_await prefs.setString(kUserKey, settings.user);
}
