#include "view/link_check.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

using namespace Qt::Literals::StringLiterals;

bool isWebScheme(const QString& scheme) {
    return scheme == u"http" || scheme == u"https";
}

// A host in the form it is resolved in: lower case, punycode, no final dot.
QString aceHost(const QUrl& url) {
    QString host = QString::fromLatin1(QUrl::toAce(url.host(QUrl::FullyDecoded))).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

bool hasForeignLetters(const QString& aceHost) {
    // Every label with letters beyond ASCII is written "xn--…" by the
    // conversion; one already written so stands for the same letters.
    for (const QStringView label : QStringView(aceHost).split(u'.')) {
        if (label.startsWith(u"xn--"))
            return true;
    }
    return false;
}

// The shown text read as an address, or an invalid URL when it is none: with
// a scheme of its own, or a bare "host.name/path" (read with the target's
// scheme, which it does not name).
QUrl shownAddress(const QString& shown, const QString& targetScheme) {
    const QString text = shown.trimmed();
    if (text.isEmpty() || text.contains(QRegularExpression(u"\\s"_s)))
        return {};
    static const QRegularExpression withScheme(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
    static const QRegularExpression bareHost(
        u"^(?:[\\w-]+\\.)+[\\w-]*[^\\W\\d_][\\w-]*(?::\\d+)?(?:[/?#].*)?$"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    if (withScheme.match(text).hasMatch())
        return QUrl(text);
    if (bareHost.match(text).hasMatch())
        return QUrl(targetScheme + u"://"_s + text);
    return {};
}

QString comparablePath(const QUrl& url) {
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// A port named where the scheme's own is meant counts as none.
int explicitPort(const QUrl& url) {
    const int port = url.port();
    return port == (url.scheme().toLower() == u"https" ? 443 : 80) ? -1 : port;
}

// Whether `shown` names the place `target` goes to. A shown "http://" for an
// "https://" target still does; the other way round the shown text promises
// a protection the target lacks.
bool sameAddress(const QUrl& shown, const QUrl& target) {
    const QString shownScheme = shown.scheme().toLower();
    const QString targetScheme = target.scheme().toLower();
    if (shownScheme != targetScheme && !(shownScheme == u"http" && targetScheme == u"https"))
        return false;
    return aceHost(shown) == aceHost(target) && shown.userInfo() == target.userInfo() &&
           explicitPort(shown) == explicitPort(target) &&
           comparablePath(shown) == comparablePath(target) &&
           shown.query(QUrl::FullyEncoded) == target.query(QUrl::FullyEncoded) &&
           shown.fragment(QUrl::FullyEncoded) == target.fragment(QUrl::FullyEncoded);
}

} // namespace

bool LinkCheck::needsConfirmation(const QString& shown, const QString& target) {
    const QUrl url(target.trimmed());
    if (!url.isValid() || !isWebScheme(url.scheme().toLower()))
        return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return true;
    const QString host = aceHost(url);
    if (host.isEmpty() || hasForeignLetters(host))
        return true;
    const QUrl address = shownAddress(shown, url.scheme().toLower());
    if (address.isValid())
        return address.host().isEmpty() || !sameAddress(address, url);
    // Text that claims a scheme but is no address a browser would read still
    // claims to be one.
    return shown.contains(u"://"_s);
}

QString LinkCheck::readableTarget(const QString& target) {
    const QUrl url(target.trimmed());
    if (!url.isValid())
        return target.trimmed();
    return url.toString(QUrl::FullyEncoded);
}
