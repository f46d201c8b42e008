#pragma once

#include "services/proxy_settings.h"

#include <QCoroTask>
#include <QNetworkProxy>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QUrl;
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

    // The proxy a request to `url` goes through now (NoProxy for none). Plain
    // http:// is always sent directly: a proxy would read the passwords, session
    // ids and keys it carries. In system mode a proxy named by the environment
    // (https_proxy, all_proxy) is read here, and no_proxy by NoProxyRules.
    static QNetworkProxy proxyFor(const QUrl& url);

    // What a request says when the proxy refused it for want of (the right) credentials.
    static QString refusedText();
    // Whether `proxy` refuses a connection or its host has no address, tried
    // directly. False for NoProxy, and for a proxy that does not answer within
    // a few seconds.
    static QCoro::Task<bool> isUnreachable(QNetworkProxy proxy);
    // What a request says when `proxy` refused the connection or its host has
    // no address: "代理服务器无法连接: host:port". Names no user or password.
    static QString unreachableText(const QNetworkProxy& proxy);
};
