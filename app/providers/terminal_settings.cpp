// The session model's saved settings: shortcuts, accounts, the selected
// account and the language-model settings. Secrets go to the credential
// store; the preferences only ever hold them as empty strings.
#include "providers/created_at.h"
#include "providers/terminal_provider.h"
#include "providers/terminal_text.h"
#include "services/credential_store.h"
#include "services/http_support.h"
#include "services/keychain_credential_store.h"
#include "services/network_proxy.h"
#include "services/preferences_store.h"
#include "services/settings_preferences_store.h"

#include <QCoroFuture>
#include <QPointer>
#include <algorithm>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;
using Shortcut = TerminalProvider::Shortcut;
using Account = TerminalProvider::Account;

const QString kShortcutsKey = QStringLiteral("orvex_shortcuts");
const QString kAccountsKey = QStringLiteral("orvex_accounts");
const QString kCurrentAccountKey = QStringLiteral("orvex_current_account");
const QString kConfirmCommandsKey = QStringLiteral("orvex_ai_confirm_commands");

// Notices for the screens, in the interface language at the time they are given.
QString credentialWarning() {
    return TerminalProvider::tr(
        "系统凭据存储不可用：密码和 API Key 仅在本次运行中保留，未写入磁盘。");
}
QString saveWarning() {
    return TerminalProvider::tr("设置无法保存到磁盘，本次更改仅在本次运行中有效。");
}

QString dump(const Json& json) {
    return QString::fromUtf8(http::dump(json));
}

using http::toQString;

Shortcut makeShortcut(const QString& label, const QString& cmd) {
    return Shortcut{{QStringLiteral("label"), label}, {QStringLiteral("cmd"), cmd}};
}

// An array of objects whose keys and values are all strings, or nothing.
std::optional<QList<Shortcut>> parseShortcuts(const QString& text) {
    const auto json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    QList<Shortcut> shortcuts;
    for (const auto& element : json) {
        if (!element.is_object())
            return std::nullopt;
        Shortcut shortcut;
        for (const auto& [key, value] : element.items()) {
            if (!value.is_string())
                return std::nullopt;
            shortcut.insert(QString::fromStdString(key), toQString(value));
        }
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

// "label" and "cmd" lead, as written by addShortcut; other keys follow.
Json shortcutToJson(const Shortcut& shortcut) {
    Json json = Json::object();
    for (const QString& key : {QStringLiteral("label"), QStringLiteral("cmd")}) {
        if (shortcut.contains(key))
            json[key.toStdString()] = shortcut.value(key).toStdString();
    }
    for (auto it = shortcut.cbegin(); it != shortcut.cend(); ++it) {
        if (it.key() != QLatin1String("label") && it.key() != QLatin1String("cmd"))
            json[it.key().toStdString()] = it.value().toStdString();
    }
    return json;
}

// An array of objects, or nothing.
std::optional<QList<Account>> parseAccounts(const QString& text) {
    const auto json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    QList<Account> accounts;
    for (const auto& element : json) {
        if (!element.is_object())
            return std::nullopt;
        accounts.append(element);
    }
    return accounts;
}

// Stored values of the wrong type count as missing.
QString stringOr(const Account& account, const char* key, const QString& fallback) {
    const auto it = account.find(key);
    return it != account.end() && it->is_string() ? toQString(*it) : fallback;
}

qint64 portOf(const Account& account) {
    const auto it = account.find("port");
    if (it == account.end() || !it->is_number_integer())
        return 9000;
    if (it->is_number_unsigned() &&
        it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return 9000;
    return it->get<qint64>();
}

bool sslOf(const Account& account) {
    const auto it = account.find("ssl");
    return it != account.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> nameOf(const Account& account) {
    const auto it = account.find("name");
    if (it == account.end() || !it->is_string())
        return std::nullopt;
    return toQString(*it);
}

// Fills each record's password from the credential store; a record the store
// has nothing for keeps what the preferences held.
QCoro::Task<QList<Account>> withStoredPasswords(QList<Account> accounts,
                                                std::shared_ptr<CredentialStore> credentials) {
    for (Account& account : accounts) {
        const auto name = nameOf(account);
        if (!name)
            continue;
        try {
            const auto secret = co_await credentials->read(credential_keys::accountPassword(*name));
            if (secret)
                account["password"] = secret->toStdString();
        } catch (const CredentialStoreError&) {
            break; // the store stays unavailable for this run; the caller warns
        }
    }
    co_return accounts;
}

} // namespace

QList<TerminalProvider::Shortcut> TerminalProvider::defaultShortcuts() {
    return {
        makeShortcut(tr("CP (清屏)"), QStringLiteral("CP")),
        makeShortcut(tr("IG (忽略)"), QStringLiteral("IG")),
        makeShortcut(tr("DA (显示地址)"), QStringLiteral("DA")),
        makeShortcut(tr("QTE (查询票价)"), QStringLiteral("QTE")),
        makeShortcut(tr("PN (下页)"), QStringLiteral("PN")),
        makeShortcut(tr("MD (翻页)"), QStringLiteral("MD")),
        makeShortcut(tr("XE (取消)"), QStringLiteral("XE")),
    };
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
    const auto prefs = m_prefs;
    if (const auto stored = prefs->getString(kAccountsKey)) {
        auto accounts = co_await withStoredPasswords(
            parseAccounts(*stored).value_or(QList<Account>{}), m_credentials);
        if (!self)
            co_return;
        m_savedAccounts = std::move(accounts);
    }
    m_currentAccountName = prefs->getString(kCurrentAccountKey);
    if (m_currentAccountName && !m_savedAccounts.isEmpty())
        loadAccount(*m_currentAccountName);
    warnIfCredentialsUnavailable();
    notify();
}

QCoro::Task<void> TerminalProvider::loadShortcuts() {
    const auto stored = m_prefs->getString(kShortcutsKey);
    m_shortcuts =
        stored ? parseShortcuts(*stored).value_or(defaultShortcuts()) : defaultShortcuts();
    notify();
    co_return;
}

void TerminalProvider::loadAccount(const QString& name) {
    const auto it = std::find_if(m_savedAccounts.cbegin(), m_savedAccounts.cend(),
                                 [&](const Account& account) { return nameOf(account) == name; });
    if (it == m_savedAccounts.cend())
        return;
    m_host = stringOr(*it, "host", QStringLiteral("localhost"));
    m_port = portOf(*it);
    m_username = stringOr(*it, "username", {});
    m_password = stringOr(*it, "password", {});
    m_ssl = sslOf(*it);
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
    Json stored = Json::array();
    for (const Shortcut& shortcut : std::as_const(m_shortcuts))
        stored.push_back(shortcutToJson(shortcut));
    QPointer<TerminalProvider> self(this);
    const auto prefs = m_prefs;
    try {
        co_await prefs->setString(kShortcutsKey, dump(stored));
    } catch (const PreferencesStoreError&) {
        if (self)
            m_pendingWarning = saveWarning();
    }
}

QCoro::Task<void> TerminalProvider::saveSavedAccounts() {
    QPointer<TerminalProvider> self(this);
    const auto prefs = m_prefs;
    const auto credentials = m_credentials;
    // The list as it is now; a later change saves again with both changes.
    const QList<Account> accounts = m_savedAccounts;
    Json stored = Json::array();
    for (Account account : accounts) {
        if (account.contains("password")) {
            const auto name = nameOf(account);
            const QString password = stringOr(account, "password", {});
            if (name) {
                const QString key = credential_keys::accountPassword(*name);
                try {
                    if (password.isEmpty())
                        co_await credentials->remove(key);
                    else
                        co_await credentials->write(key, password);
                } catch (const CredentialStoreError&) {
                    // Kept in memory for this run only; never written in clear.
                }
            }
            account["password"] = "";
        }
        stored.push_back(std::move(account));
    }
    try {
        co_await prefs->setString(kAccountsKey, dump(stored));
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
    m_shortcuts.append(makeShortcut(label, cmd));
    co_await saveShortcuts();
    if (self)
        notify();
}

QCoro::Task<void> TerminalProvider::updateShortcut(qsizetype index, QString label, QString cmd) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self || index < 0 || index >= m_shortcuts.size())
        co_return;
    m_shortcuts[index] = makeShortcut(label, cmd);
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

QCoro::Task<void> TerminalProvider::addAccount(QString name, QString host, qint64 port,
                                               QString username, QString password, bool ssl) {
    QPointer<TerminalProvider> self(this);
    co_await waitForPrefs();
    if (!self)
        co_return;
    Account record = Json::object();
    record["name"] = name.toStdString();
    record["username"] = username.toStdString();
    record["password"] = password.toStdString();
    record["host"] = terminal_text::normalizeHost(host).toStdString();
    record["port"] = port;
    record["ssl"] = ssl;
    record["createdAt"] = formatCreatedAt(std::chrono::system_clock::now()).toStdString();

    const auto it = std::find_if(m_savedAccounts.begin(), m_savedAccounts.end(),
                                 [&](const Account& account) { return nameOf(account) == name; });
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
    m_savedAccounts.removeIf([&](const Account& account) { return nameOf(account) == name; });
    if (m_currentAccountName == name)
        m_currentAccountName.reset();
    const auto credentials = m_credentials;
    try {
        co_await credentials->remove(credential_keys::accountPassword(name));
    } catch (const CredentialStoreError&) {
        // Reported by the save below.
    }
    if (!self)
        co_return;
    co_await saveSavedAccounts();
    if (self)
        notify();
}

void TerminalProvider::switchToAccount(const QString& name) {
    loadAccount(name);
    // Not awaited: the selection is written in the background.
    [](QPointer<TerminalProvider> self, std::shared_ptr<PreferencesStore> prefs,
       QString name) -> QCoro::Task<void> {
        try {
            co_await prefs->setString(kCurrentAccountKey, name);
        } catch (const PreferencesStoreError&) {
            if (!self)
                co_return;
            self->m_pendingWarning = saveWarning();
            self->notify();
        }
    }(QPointer<TerminalProvider>(this), m_prefs, name);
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
