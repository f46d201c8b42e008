#include "services/network_proxy.h"

#include "services/no_proxy_rules.h"
#include "services/user_agent.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSet>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

ProxySettings& chosen() {
    static ProxySettings settings;
    return settings;
}

// A proxy URL as curl reads one from the environment: "host:port" means
// http://, the port defaults to 1080, and a user and password may come with it.
// Nothing for a kind of proxy Qt cannot speak.
std::optional<QNetworkProxy> parseProxyUrl(QString text) {
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
    if (scheme == QLatin1String("http"))
        type = QNetworkProxy::HttpProxy;
    else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = QNetworkProxy::Socks5Proxy;
    if (!url.isValid() || url.host().isEmpty() || type == QNetworkProxy::DefaultProxy)
        return std::nullopt;
    return QNetworkProxy(type, url.host(), static_cast<quint16>(url.port(1080)),
                         url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
}

// The proxy the environment names for `scheme`, by curl's order of variables
// (the first one set decides); nothing when none is set or it cannot be read.
std::optional<QNetworkProxy> environmentProxy(const QString& scheme) {
    const QList<const char*> names =
        scheme == QLatin1String("https")
            ? QList<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}
            : QList<const char*>{"all_proxy", "ALL_PROXY"};
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return parseProxyUrl(value);
    }
    return std::nullopt;
}

QList<QNetworkProxy> direct() {
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}

// The system's choice: on Linux the environment, read here (Qt's own reading
// through libproxy ignores "*", subdomains and IPv6 in no_proxy); elsewhere,
// and for what the environment does not name, the platform's settings. Unlike
// Qt's application-wide lookup this does not exempt loopback hosts: no_proxy
// decides, as for curl.
QList<QNetworkProxy> systemProxies(const QNetworkProxyQuery& query) {
#ifndef Q_OS_WIN
    const QString scheme = query.url().scheme();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = query.peerPort() > 0 ? query.peerPort() : defaultPort;
    if (NoProxyRules::fromEnvironment().matches(query.peerHostName(), port))
        return direct();
    if (const std::optional<QNetworkProxy> proxy = environmentProxy(scheme))
        return {*proxy};
#endif
    return QNetworkProxyFactory::systemProxyForQuery(query);
}

QList<QNetworkProxy> proxiesFor(const QNetworkProxyQuery& query) {
    // Whoever carries plain HTTP reads it: the gateway's http:// address is
    // this machine's simulator, reached directly whatever the choice.
    if (query.url().scheme() == QLatin1String("http"))
        return direct();
    const ProxySettings& settings = chosen();
    QList<QNetworkProxy> proxies;
    switch (settings.mode) {
    case ProxySettings::Mode::None:
        return direct();
    case ProxySettings::Mode::Manual:
        proxies << QNetworkProxy(QNetworkProxy::HttpProxy, settings.host,
                                 static_cast<quint16>(settings.port));
        break;
    case ProxySettings::Mode::System:
        proxies = systemProxies(query);
        break;
    }
    // Qt's CONNECT would otherwise introduce itself as a browser.
    for (QNetworkProxy& proxy : proxies) {
        if (proxy.type() == QNetworkProxy::HttpProxy)
            proxy.setRawHeader("User-Agent", http::userAgent());
    }
    return proxies.isEmpty() ? direct() : proxies;
}

// Asked for every request, so a pool made before a change follows it. TLS
// goes through an HTTP proxy as a CONNECT tunnel, verified end to end as
// without one.
class ChosenProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return proxiesFor(query);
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

QNetworkProxy NetworkProxy::proxyFor(const QUrl& url) {
    return proxiesFor(QNetworkProxyQuery(url)).constFirst();
}

QString NetworkProxy::refusedText() {
    return QCoreApplication::translate("NetworkProxy", "代理服务器拒绝了身份验证");
}

QCoro::Task<bool> NetworkProxy::isUnreachable(QNetworkProxy proxy) {
    if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy ||
        proxy.hostName().isEmpty())
        co_return false;
    // QCoro's connectToHost waits for success only, so a refusal would take
    // the whole time-out: the socket's state says when it is over.
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(proxy.hostName(), proxy.port());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 ||
            !co_await qCoro(&socket, &QAbstractSocket::stateChanged, std::max(left, 1ms)))
            co_return false;
    }
    const QAbstractSocket::SocketError error = socket.error();
    socket.abort();
    co_return error == QAbstractSocket::ConnectionRefusedError ||
        error == QAbstractSocket::HostNotFoundError;
}

QString NetworkProxy::unreachableText(const QNetworkProxy& proxy) {
    const QString host = proxy.hostName().contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + proxy.hostName() + QLatin1Char(']')
                             : proxy.hostName();
    return QCoreApplication::translate("NetworkProxy", "代理服务器无法连接: %1")
        .arg(host + QLatin1Char(':') + QString::number(proxy.port()));
}
