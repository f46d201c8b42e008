/*
 * Holds the scrollback limits and the font size, and signals only on a real change. The font size
 * is kept as the text that is stored, and the limits are not written here.
 */
#include "desk/desk_terminal.h"

#include "async/while_alive.h"
#include "services/network_proxy.h"
#include "services/preferences_store.h"

DeskTerminal::DeskTerminal(std::shared_ptr<PreferencesStore> prefs,
                           std::shared_ptr<CredentialStore> credentials, QObject* parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_credentials(std::move(credentials)) {}

QCoro::Task<void> DeskTerminal::load() {
    // A size set before loading wins over the stored one.
    if (!m_fontSize)
        m_fontSize = m_prefs->getString(fontSizeKey);
    // The proxy is the program's: applied once, its password read once.
    co_await NetworkProxy::restore(m_prefs, m_credentials);
}

void DeskTerminal::setScrollbackLimit(qsizetype lines, qsizetype bytes) {
    // The flag lets the first call through even if its numbers equal the initial ones, so
    // listeners hear of it once.
    if (m_scrollbackSet && lines == m_scrollbackLines && bytes == m_scrollbackBytes)
        return;
    m_scrollbackSet = true;
    m_scrollbackLines = lines;
    m_scrollbackBytes = bytes;
    emit scrollbackLimitChanged();
}

void DeskTerminal::setFontPixels(int pixels) {
    const QString text = QString::number(pixels);
    if (m_fontSize == text)
        return;
    m_fontSize = text;
    emit fontPixelsChanged(pixels);
    storeFontSize(text);
}

// Runs unawaited, so it handles a refused write itself. It touches no member after the write, so
// it needs no whileAlive().
QCoro::Task<void> DeskTerminal::storeFontSize(QString text) {
    try {
        co_await m_prefs->setString(fontSizeKey, text);
    } catch (const PreferencesStoreError& error) {
        // A size that was not kept costs nothing but the next start's size.
        qWarning("The terminal font size was not stored: %s", error.what());
    }
}
