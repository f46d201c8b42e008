/*
 * Gives the app two plain functions, one that tests a link and one that opens it in the system
 * browser. They are handed over through a function the app exports; an app without it is left
 * alone.
 */
#include "plugins/link_opener_plugin.h"

#include "engine/engine.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

int canOpen(const char* url) {
    return LinkOpenerCanOpen(url) ? 1 : 0;
}

int open(const char* url) {
    // Tested again here, since the app may call this without asking canOpen first.
    if (!LinkOpenerCanOpen(url)) {
        return 0;
    }
    return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url), QUrl::StrictMode)) ? 1 : 0;
}

} // namespace

bool LinkOpenerCanOpen(const char* url) {
    if (url == nullptr) {
        return false;
    }
    const QUrl parsed(QString::fromUtf8(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    // QUrl lower-cases the scheme, so HTTPS matches too, while mailto and file links fail.
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void LinkOpenerPluginRegisterWithRegistrar(PluginRegistrar* registrar) {
    using Register = void (*)(int (*)(const char*), int (*)(const char*));
    auto publish =
        reinterpret_cast<Register>(registrar->resolveAppSymbol("sablo_app_register_link_opener"));
    if (publish != nullptr) {
        publish(&canOpen, &open);
    }
}
