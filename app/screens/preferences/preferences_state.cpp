#include "screens/preferences/preferences_state.h"

#include <QWidget>
#include <algorithm>

#include "async/while_alive.h"
#include "desk/desk.h"
#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "services/credential_store.h"
#include "services/network_proxy.h"
#include "services/preferences_store.h"
#include "style/theme.h"

PreferencesState::PreferencesState(QWidget* dialog, TerminalProvider* model)
    : QObject(dialog), m_dialog(dialog), m_model(model), m_language(InterfaceLanguage::nextStart()),
      m_storedLanguage(m_language) {
    if (m_model)
        m_scrollbackLines = std::clamp(m_model->buffer().lineLimit(), ScrollbackLimit::minimumLines,
                                       ScrollbackLimit::maximumLines);
    else
        m_scrollbackLines = ScrollbackLimit::defaultLines;
    m_storedScrollbackLines = m_scrollbackLines;
}

void PreferencesState::setProxy(const ProxySettings& proxy) {
    if (m_proxy == proxy)
        return;
    m_proxy = proxy;
    m_proxyEdited = true;
    emit changed();
}

void PreferencesState::setSessionLog(const SessionLogSettings& settings) {
    if (m_sessionLog == settings)
        return;
    m_sessionLog = settings;
    m_sessionLogEdited = true;
    emit changed();
}

void PreferencesState::setScrollbackLines(qsizetype lines) {
    lines = std::clamp(lines, ScrollbackLimit::minimumLines, ScrollbackLimit::maximumLines);
    if (m_scrollbackLines == lines)
        return;
    m_scrollbackLines = lines;
    emit changed();
}

void PreferencesState::setLanguage(InterfaceLanguage::Language language) {
    if (m_language == language)
        return;
    m_language = language;
    emit changed();
}

bool PreferencesState::hasChanges() const {
    return m_proxy != m_storedProxy || m_sessionLog != m_storedSessionLog ||
           m_scrollbackLines != m_storedScrollbackLines || m_language != m_storedLanguage;
}

QCoro::Task<void> PreferencesState::load() {
    QPointer<TerminalProvider> model = m_model;
    if (!model)
        co_return;
    if (!co_await whileAlive(this, model->preferencesLoaded()) || !model)
        co_return;
    Desk* desk = model->desk();
    if (!desk || !desk->prefs() || !desk->credentials())
        co_return;
    m_storedSessionLog = SessionLogSettings::load(*desk->prefs());
    if (!m_sessionLogEdited)
        m_sessionLog = m_storedSessionLog;

    const std::optional<ProxySettings> loaded =
        co_await whileAlive(this, ProxySettings::load(*desk->prefs(), *desk->credentials()));
    if (!loaded || !model)
        co_return;
    ProxySettings proxy = *loaded;
    // Without the credential store the password lives only in the applied proxy.
    const ProxySettings& applied = NetworkProxy::current();
    if (!desk->credentials()->isAvailable() && proxy.password.isEmpty() &&
        proxy.host == applied.host && proxy.user == applied.user)
        proxy.password = applied.password;
    m_storedProxy = proxy;
    if (!m_proxyEdited)
        m_proxy = proxy;
    emit changed();
}

QCoro::Task<bool> PreferencesState::apply() {
    ProxySettings proxy = m_proxy;
    proxy.host = proxy.host.trimmed();
    proxy.user = proxy.user.trimmed();
    if (!proxy.isComplete()) {
        notify(tr("请填写代理服务器的地址和端口"), true);
        co_return false;
    }
    Desk* desk = m_model ? m_model->desk() : nullptr;
    // A second press while the first is storing would write everything twice.
    if (!desk || !desk->prefs() || !desk->credentials() || m_applying)
        co_return false;
    m_applying = true;
    const SessionLogSettings sessionLog = m_sessionLog;
    const qsizetype lines = m_scrollbackLines;
    const InterfaceLanguage::Language language = m_language;
    // Held for the writes in flight, which may outlive the dialog.
    const std::shared_ptr<PreferencesStore> prefs = desk->sharedPrefs();
    const std::shared_ptr<CredentialStore> credentials = desk->sharedCredentials();

    std::optional<QString> failure;
    if (proxy != m_storedProxy) {
        try {
            if (!co_await whileAlive(this, proxy.save(*prefs, *credentials)))
                co_return false;
            // Every client, also those already made, goes through it from its next connection on.
            NetworkProxy::apply(proxy);
            m_storedProxy = proxy;
        } catch (const std::exception& error) {
            // The clients keep their proxy; the message names no secret.
            qWarning("Saving the proxy settings failed: %s", error.what());
            failure = tr("代理设置无法保存");
        }
    }
    if (!failure && sessionLog != m_storedSessionLog) {
        try {
            if (!co_await whileAlive(this, sessionLog.save(*prefs)))
                co_return false;
            // Entries are written, or not, from the next event on; the days count at the next
            // start.
            SessionLogSettings::apply(sessionLog);
            m_storedSessionLog = sessionLog;
        } catch (const PreferencesStoreError& error) {
            qWarning("Saving the session log settings failed: %s", error.what());
            failure = tr("会话日志设置无法保存");
        }
    }
    if (!failure && lines != m_storedScrollbackLines && m_model) {
        // Applied to every area at once; a store that refuses keeps it for this run.
        ScrollbackLimit::change(m_model, lines);
        m_storedScrollbackLines = lines;
    }
    bool languageStored = false;
    if (!failure && language != m_storedLanguage) {
        try {
            if (!co_await whileAlive(this, InterfaceLanguage::store(*prefs, language)))
                co_return false;
            m_storedLanguage = language;
            languageStored = true;
        } catch (const PreferencesStoreError&) {
            failure = tr("界面语言无法保存");
        }
    }
    m_applying = false;
    emit changed();
    if (failure)
        notify(*failure, true);
    else if (languageStored)
        // Every screen is built in one language; the new one takes over at the next start.
        notify(tr("界面语言将在下次启动时切换"), false);
    co_return !failure;
}

void PreferencesState::notify(const QString& text, bool error) {
    if (!m_dialog)
        return;
    // Errors stay with the dialog, which stays open; the rest outlives it on the screen.
    QWidget* context =
        error || !m_dialog->parentWidget() ? m_dialog.data() : m_dialog->parentWidget();
    SnackBar::show(context, text, Theme::color(error ? Theme::red : Theme::green),
                   SnackBar::defaultDuration);
}
