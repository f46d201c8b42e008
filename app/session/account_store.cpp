#include "session/account_store.h"

#include "services/credential_store.h"
#include "services/http_support.h"
#include "services/preferences_store.h"

namespace {

using Json = SavedAccount::Json;

const QString kAccountsKey = QStringLiteral("orvex_accounts");
const QString kCurrentAccountKey = QStringLiteral("orvex_current_account");

// An array of objects, or nothing.
std::optional<QList<SavedAccount>> parseAccounts(const QString& text) {
    // With exceptions switched off, malformed text yields a discarded value, which the next check
    // catches.
    auto json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    QList<SavedAccount> accounts;
    for (auto& element : json) {
        auto account = SavedAccount::fromJson(std::move(element));
        // One bad element rejects the whole list: two good records and a number give nullopt,
        // which load turns into an empty list.
        if (!account)
            return std::nullopt;
        accounts.append(std::move(*account));
    }
    return accounts;
}

} // namespace

AccountStore::AccountStore(std::shared_ptr<PreferencesStore> prefs,
                           std::shared_ptr<CredentialStore> credentials)
    : m_prefs(std::move(prefs)), m_credentials(std::move(credentials)) {}

QCoro::Task<std::optional<QList<SavedAccount>>> AccountStore::load() const {
    // Held here: the store object may be gone before the credential store answers.
    const auto credentials = m_credentials;
    const auto stored = m_prefs->getString(kAccountsKey);
    if (!stored)
        co_return std::nullopt;
    QList<SavedAccount> accounts = parseAccounts(*stored).value_or(QList<SavedAccount>{});
    for (SavedAccount& account : accounts) {
        // Without a name there is no key to look up, so the account keeps whatever its record
        // held.
        if (!account.hasName())
            continue;
        try {
            const auto secret =
                co_await credentials->read(credential_keys::accountPassword(account.name()));
            if (secret)
                account.setPassword(*secret);
        } catch (const CredentialStoreError&) {
            // Passwords read before the error stay in the list; later accounts keep what their
            // records held.
            break; // the store stays unavailable for this run; the caller warns
        }
    }
    co_return accounts;
}

std::optional<QString> AccountStore::currentName() const {
    return m_prefs->getString(kCurrentAccountKey);
}

QCoro::Task<void> AccountStore::save(QList<SavedAccount> accounts,
                                     std::optional<QString> secretOf) const {
    const auto prefs = m_prefs;
    const auto credentials = m_credentials;
    Json stored = Json::array();
    for (const SavedAccount& account : std::as_const(accounts)) {
        Json record = account.json();
        if (account.hasPasswordKey())
            record["password"] = "";
        stored.push_back(std::move(record));
    }
    // The list is handed to the store before the credential store is asked:
    // a program that ends meanwhile still writes it.
    auto listWritten = prefs->setString(kAccountsKey, QString::fromUtf8(http::dump(stored)));
    for (const SavedAccount& account : std::as_const(accounts)) {
        if (!account.hasPasswordKey() || !account.hasName())
            continue;
        if (secretOf && account.name() != *secretOf)
            continue;
        const QString key = credential_keys::accountPassword(account.name());
        try {
            if (account.password().isEmpty())
                co_await credentials->remove(key);
            else
                co_await credentials->write(key, account.password());
        } catch (const CredentialStoreError&) {
            // Kept in memory for this run only; never written in clear.
        }
    }
    co_await std::move(listWritten);
}

QCoro::Task<void> AccountStore::saveCurrentName(QString name) const {
    const auto prefs = m_prefs;
    co_await prefs->setString(kCurrentAccountKey, name);
}

QCoro::Task<void> AccountStore::forgetPassword(QString name) const {
    const auto credentials = m_credentials;
    try {
        co_await credentials->remove(credential_keys::accountPassword(name));
    } catch (const CredentialStoreError&) {
        // The caller's next save reports the unavailable store.
    }
}
