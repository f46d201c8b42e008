// The session model's saved settings: shortcuts, accounts, the selected
// account and the language-model settings. The stores own the keys and what is
// written under them; here the loads and saves are put in order, failures
// become notices and the screens are notified.
#include "providers/created_at.h"
#include "providers/terminal_provider.h"
#include "providers/terminal_text.h"
#include "services/credential_store.h"
#include "services/keychain_credential_store.h"
#include "services/network_proxy.h"
#include "services/preferences_store.h"
#include "services/settings_preferences_store.h"
#include "session/account_store.h"
#include "session/shortcut_store.h"

#include <QCoroFuture>
#include <QPointer>
#include <algorithm>

namespace {

const QString kConfirmCommandsKey = QStringLiteral("orvex_ai_confirm_commands");

// Notices for the screens, in the interface language at the time they are given.
QString credentialWarning() {
    return TerminalProvider::tr(
        "系统凭据存储不可用：密码和 API Key 仅在本次运行中保留，未写入磁盘。");
}
QString saveWarning() {
    return TerminalProvider::tr("设置无法保存到磁盘，本次更改仅在本次运行中有效。");
}

bool named(const SavedAccount& account, const QString& name) {
    return account.hasName() && account.name() == name;
}

} // namespace

QList<TerminalProvider::Shortcut> TerminalProvider::defaultShortcuts() {
    return ShortcutStore::defaults();
}

QList<TerminalProvider::Account> TerminalProvider::savedAccounts() const {
    QList<Account> accounts;
    accounts.reserve(m_savedAccounts.size());
    for (const SavedAccount& account : m_savedAccounts)
        accounts.append(account.json());
    return accounts;
}

// --- loading ------------------------------------------------------------------

QCoro::Task<void> TerminalProvider::initializePreferences() {
    m_preferencesReady.start();
    m_prefs = m_environment.preferences ? m_environment.preferences
                                        : std::make_shared<SettingsPreferencesStore>();
    m_credentials = m_environment.credentials ? m_environment.credentials
                                              : std::make_shared<KeychainCredentialStore>();
    QPointer<TerminalProvider> self(this);
    co_await loadSavedAccounts();
    if (!self)
        co_return;
    co_await loadShortcuts();
    if (!self)
        co_return;
    co_await loadLlmConfig();
    if (!self)
        co_return;
    // The proxy is the program's, not the model's; each start applies the stored one.
    co_await NetworkProxy::restore(m_prefs, m_credentials);
    if (!self)
        co_return;
    loadConfirmAssistantCommands();
    m_preferencesLoaded = true;
    m_preferencesReady.finish();
}

QCoro::Task<void> TerminalProvider::preferencesLoaded() {
    co_await waitForPrefs();
}

// Changes made before the stored values have arrived would be overwritten by
// them, or would overwrite them in the store; they wait for the load instead.
QCoro::Task<void> TerminalProvider::waitForPrefs() {
    if (m_preferencesLoaded)
        co_return;
    co_await m_preferencesReady.future();
}

QCoro::Task<void> TerminalProvider::loadSavedAccounts() {
    QPointer<TerminalProvider> self(this);
    const AccountStore store(m_prefs, m_credentials);
    auto accounts = co_await store.load();
    if (!self)
        co_return;
    if (accounts)
        m_savedAccounts = std::move(*accounts);
    m_currentAccountName = store.currentName();
    if (m_currentAccountName && !m_savedAccounts.isEmpty())
        loadAccount(*m_currentAccountName);
    warnIfCredentialsUnavailable();
    notify();
}

QCoro::Task<void> TerminalProvider::loadShortcuts() {
    m_shortcuts = ShortcutStore(m_prefs).load();
    notify();
    co_return;
}

void TerminalProvider::loadAccount(const QString& name) {
    const auto it = std::find_if(m_savedAccounts.cbegin(), m_savedAccounts.cend(),
                                 [&](const SavedAccount& account) { return named(account, name); });
    if (it == m_savedAccounts.cend())
        return;
    m_host = it->host();
    m_port = it->port();
    m_username = it->username();
    m_password = it->password();
    m_ssl = it->ssl();
    m_currentAccountName = name;
    notify();
}

QCoro::Task<void> TerminalProvider::loadLlmConfig() {
    QPointer<TerminalProvider> self(this);
    const auto prefs = m_prefs;
    const auto credentials = m_credentials;
    auto config = co_await LlmConfig::loadFromPrefs(*prefs, *credentials);
    if (!self)
        co_return;
    // A configuration the user installed while this one was loading is newer.
    if (!config || m_llmConfig)
        co_return;
    m_llmConfig = std::move(config);
    m_chatApiClient = std::make_unique<ChatApiClient>(m_environment.gatewayUrl);
    warnIfCredentialsUnavailable();
    // Without this the screens would show "no configuration" until some
    // unrelated change made them rebuild.
    notify();
}

void TerminalProvider::loadConfirmAssistantCommands() {
    // Anything but "true" keeps the commands running at once, as without the switch.
    const bool on = m_prefs->getString(kConfirmCommandsKey) == QLatin1String("true");
    if (on == m_confirmAssistantCommands)
        return;
    m_confirmAssistantCommands = on;
    notify();
}

// --- saving -------------------------------------------------------------------

QCoro::Task<void> TerminalProvider::saveShortcuts() {
    QPointer<TerminalProvider> self(this);
    try {
        co_await ShortcutStore(m_prefs).save(m_shortcuts);
    } catch (const PreferencesStoreError&) {
        if (self)
            m_pendingWarning = saveWarning();
    }
}

QCoro::Task<void> TerminalProvider::saveSavedAccounts() {
    QPointer<TerminalProvider> self(this);
    // The list as it is now; a later change saves again with both changes.
    try {
        co_await AccountStore(m_prefs, m_credentials).save(m_savedAccounts);
    } catch (const PreferencesStoreError&) {
        if (self)
            m_pendingWarning = saveWarning();
    }
    if (self)
        warnIfCredentialsUnavailable();
}

void TerminalProvider::warnIfCredentialsUnavailable() {
    if (!m_credentials || m_credentials->isAvailable() || m_credentialWarningGiven)
        return;
    m_credentialWarningGiven = true;
    m_pendingWarning = credentialWarning();
}

// --- shortcuts ----------------------------------------------------------------

QCoro::Task<void> TerminalProvider::addShortcut(QString label, QString cmd) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self)
        co_return;
    m_shortcuts.append(ShortcutStore::make(label, cmd));
    co_await saveShortcuts();
    if (self)
        notify();
}

QCoro::Task<void> TerminalProvider::updateShortcut(qsizetype index, QString label, QString cmd) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self || index < 0 || index >= m_shortcuts.size())
        co_return;
    m_shortcuts[index] = ShortcutStore::make(label, cmd);
    co_await saveShortcuts();
    if (self)
        notify();
}

QCoro::Task<void> TerminalProvider::deleteShortcut(qsizetype index) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self || index < 0 || index >= m_shortcuts.size())
        co_return;
    m_shortcuts.removeAt(index);
    co_await saveShortcuts();
    if (self)
        notify();
}

QCoro::Task<void> TerminalProvider::resetShortcuts() {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self)
        co_return;
    m_shortcuts = defaultShortcuts();
    co_await saveShortcuts();
    if (self)
        notify();
}

// --- accounts -----------------------------------------------------------------

QString TerminalProvider::accountLabel() const {
    if (m_currentAccountName && !m_currentAccountName->isEmpty())
        return *m_currentAccountName;
    if (m_username.isEmpty())
        return {};
    return QStringLiteral("%1@%2").arg(m_username, m_host);
}

QCoro::Task<void> TerminalProvider::addAccount(QString name, QString host, qint64 port,
                                               QString username, QString password, bool ssl) {
    co_await saveAccountRecord(SavedAccount(name, username, password,
                                            terminal_text::normalizeHost(host), port, ssl,
                                            formatCreatedAt(std::chrono::system_clock::now())));
}

QCoro::Task<void> TerminalProvider::saveAccountRecord(SavedAccount record) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self)
        co_return;
    const QString name = record.name();
    const auto it = std::find_if(m_savedAccounts.begin(), m_savedAccounts.end(),
                                 [&](const SavedAccount& account) { return named(account, name); });
    if (it != m_savedAccounts.end())
        *it = std::move(record);
    else
        m_savedAccounts.append(std::move(record));
    co_await saveSavedAccounts();
    if (self)
        notify();
}

QCoro::Task<void> TerminalProvider::deleteAccount(QString name) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self)
        co_return;
    m_savedAccounts.removeIf([&](const SavedAccount& account) { return named(account, name); });
    if (m_currentAccountName == name)
        m_currentAccountName.reset();
    // An unavailable credential store is reported by the save below.
    co_await AccountStore(m_prefs, m_credentials).forgetPassword(name);
    if (!self)
        co_return;
    co_await saveSavedAccounts();
    if (self)
        notify();
}

void TerminalProvider::switchToAccount(const QString& name) {
    loadAccount(name);
    // Not awaited: the selection is written in the background.
    [](QPointer<TerminalProvider> self, AccountStore store, QString name) -> QCoro::Task<void> {
        try {
            co_await store.saveCurrentName(name);
        } catch (const PreferencesStoreError&) {
            if (!self)
                co_return;
            self->m_pendingWarning = saveWarning();
            self->notify();
        }
    }(QPointer<TerminalProvider>(this), AccountStore(m_prefs, m_credentials), name);
}

// --- language-model settings --------------------------------------------------

void TerminalProvider::setLlmConfig(LlmConfig config) {
    m_llmConfig = std::move(config);
    m_chatApiClient = std::make_unique<ChatApiClient>(m_environment.gatewayUrl);
    // The settings screen stored the key just before; if the credential store
    // refused it, the key lives only in this configuration.
    warnIfCredentialsUnavailable();
    notify();
}

QCoro::Task<void> TerminalProvider::setConfirmAssistantCommands(bool on) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self)
        co_return;
    m_confirmAssistantCommands = on;
    notify();
    const auto prefs = m_prefs;
    try {
        co_await prefs->setString(kConfirmCommandsKey,
                                  on ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const PreferencesStoreError&) {
        if (!self)
            co_return;
        m_pendingWarning = saveWarning();
        notify();
    }
}
