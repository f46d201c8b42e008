/*
 * Both operations answer through one check, so open refuses a bad link even when canOpen was not
 * asked first.
 */
#include "main/desktop_link_opener.h"

#include <QDesktopServices>

bool DesktopLinkOpener::isOpenable(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QCoro::Task<bool> DesktopLinkOpener::canOpen(QUrl url) {
    co_return isOpenable(url);
}

QCoro::Task<bool> DesktopLinkOpener::open(QUrl url) {
    if (!isOpenable(url))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}
