#pragma once

#include "services/proxy_settings.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class PreferencesStore;
class CredentialStore;

// The proxy every HTTP client of the app goes through (gateway, assistant, the
// settings page's probe): one process-wide choice, followed by every client's
// connection pool from its next connection on.
class NetworkProxy {
public:
    // System mode until something else is applied.
    static const ProxySettings& current();
    static void apply(ProxySettings settings);
    // Reads the stored settings and applies them; for the start of the program.
    static QCoro::Task<void> restore(std::shared_ptr<PreferencesStore> prefs,
                                     std::shared_ptr<CredentialStore> credentials);

    // Makes a new connection pool follow the current choice, and answers a
    // proxy's request for credentials once with the stored user and password.
    static void prepare(QNetworkAccessManager& network);

    // What a request says when the proxy refused it for want of (the right) credentials.
    static QString refusedText();
};
