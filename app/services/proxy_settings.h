#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class PreferencesStore;
class CredentialStore;

// The operator's choice of HTTP proxy: the system's configuration, none, or one given by hand.
struct ProxySettings {
    enum class Mode { System, None, Manual };

    Mode mode = Mode::System;
    QString host;
    int port = 0;
    QString user;
    QString password;

    // "system", "none", "manual": the stored form of a mode.
    static QString modeName(Mode mode);
    static std::optional<Mode> parseMode(const QString& name);

    // Manual mode needs a host and a port from 1 to 65535; the others need nothing.
    bool isComplete() const;

    // The stored settings: mode, host, port and user from the preferences
    // ("network_proxy_mode", "network_proxy_host", "network_proxy_port",
    // "network_proxy_user"), the password from the credential store. Missing
    // or unreadable values give the defaults (system mode). Both stores must
    // outlive the operation.
    static QCoro::Task<ProxySettings> load(PreferencesStore& prefs, CredentialStore& credentials);
    // Stores these settings; the password goes to the credential store only
    // (kept out of the preferences even when that store is unavailable).
    // Throws PreferencesStoreError when the preferences did not take a write.
    QCoro::Task<void> save(PreferencesStore& prefs, CredentialStore& credentials) const;

    bool operator==(const ProxySettings&) const = default;
};
