#include "services/network_proxy.h"

#include "services/user_agent.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSet>

namespace {

ProxySettings& chosen() {
    static ProxySettings settings;
    return settings;
}

// Asked for every request, so a pool made before a change follows it. TLS
// goes through an HTTP proxy as a CONNECT tunnel, verified end to end as
// without one.
class ChosenProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const ProxySettings& settings = chosen();
        QList<QNetworkProxy> proxies;
        switch (settings.mode) {
        case ProxySettings::Mode::None:
            proxies << QNetworkProxy(QNetworkProxy::NoProxy);
            break;
        case ProxySettings::Mode::Manual:
            proxies << QNetworkProxy(QNetworkProxy::HttpProxy, settings.host,
                                     static_cast<quint16>(settings.port));
            break;
        case ProxySettings::Mode::System:
            // http_proxy, https_proxy and no_proxy on Linux, the system's
            // settings elsewhere. Unlike Qt's application-wide lookup this
            // does not exempt loopback hosts: no_proxy decides, as for curl.
            proxies = systemProxyForQuery(query);
            break;
        }
        // Qt's CONNECT would otherwise introduce itself as a browser.
        for (QNetworkProxy& proxy : proxies) {
            if (proxy.type() == QNetworkProxy::HttpProxy)
                proxy.setRawHeader("User-Agent", http::userAgent());
        }
        if (proxies.isEmpty())
            proxies << QNetworkProxy(QNetworkProxy::NoProxy);
        return proxies;
    }
};

// Offers the stored credentials to a proxy that asks for them, at most once per
// connection pool, proxy and credentials. Qt asks again when the proxy refuses
// what it got (with the credentials already cleared), and a pool that holds
// accepted ones reuses them without asking; so a second question means they
// were refused, and answering it would only start the same round again.
void answerProxy(QSet<QString>& offered, const QNetworkProxy& proxy,
                 QAuthenticator* authenticator) {
    const ProxySettings& settings = chosen();
    if (settings.mode != ProxySettings::Mode::Manual ||
        (settings.user.isEmpty() && settings.password.isEmpty()))
        return;
    const QString offer = proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port()) +
                          QLatin1Char('\n') + settings.user + QLatin1Char('\n') + settings.password;
    if (offered.contains(offer))
        return;
    offered.insert(offer);
    authenticator->setUser(settings.user);
    authenticator->setPassword(settings.password);
}

} // namespace

const ProxySettings& NetworkProxy::current() {
    return chosen();
}

void NetworkProxy::apply(ProxySettings settings) {
    chosen() = std::move(settings);
}

// The stores are held until the read is done, whoever else lets go of them.
QCoro::Task<void> NetworkProxy::restore(std::shared_ptr<PreferencesStore> prefs,
                                        std::shared_ptr<CredentialStore> credentials) {
    ProxySettings settings = co_await ProxySettings::load(*prefs, *credentials);
    apply(std::move(settings));
}

void NetworkProxy::prepare(QNetworkAccessManager& network) {
    network.setProxyFactory(new ChosenProxyFactory);
    QObject::connect(&network, &QNetworkAccessManager::proxyAuthenticationRequired, &network,
                     [offered = QSet<QString>()](const QNetworkProxy& proxy,
                                                 QAuthenticator* authenticator) mutable {
                         answerProxy(offered, proxy, authenticator);
                     });
}

QString NetworkProxy::refusedText() {
    return QCoreApplication::translate("NetworkProxy", "代理服务器拒绝了身份验证");
}
