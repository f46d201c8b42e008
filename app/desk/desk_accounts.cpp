/*
 * Keeps the account list in memory and writes it through a short-lived AccountStore. A change goes
 * into the list first, then write() stores it, and changed() follows once the write has ended,
 * even a refused one: write() turns that failure into a warning, and memory keeps the change.
 */
#include "desk/desk_accounts.h"

#include <algorithm>

#include "async/while_alive.h"
#include "desk/desk_warnings.h"
#include "services/preferences_store.h"
#include "session/account_store.h"

namespace {

// A record without a name matches nothing, not even an empty name.
bool named(const SavedAccount& account, const QString& name) {
    return account.hasName() && account.name() == name;
}

} // namespace

DeskAccounts::DeskAccounts(std::shared_ptr<PreferencesStore> prefs,
                           std::shared_ptr<CredentialStore> credentials, Warn warn, QObject* parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_credentials(std::move(credentials)),
      m_warn(std::move(warn)) {}

QCoro::Task<void> DeskAccounts::load() {
    const AccountStore store(m_prefs, m_credentials);
    auto loading = store.load();
    const auto accounts = co_await whileAlive(this, std::move(loading));
    // Two layers of optional: the outer one is empty when this object is gone, the inner one when
    // the store had no list to give, in which case the records stay as they are.
    if (!accounts)
        co_return;
    if (*accounts)
        m_records = std::move(**accounts);
    m_currentName = store.currentName();
    emit changed();
}

QCoro::Task<void> DeskAccounts::save(SavedAccount record) {
    // Copied out first, since the record is moved into the list before write() needs the name.
    const QString name = record.name();
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [&](const SavedAccount& account) { return named(account, name); });
    if (it != m_records.end())
        *it = std::move(record);
    else
        m_records.append(std::move(record));
    QCoro::Task<void> written = write(name);
    if (!co_await whileAlive(this, std::move(written)))
        co_return;
    emit changed();
}

QCoro::Task<void> DeskAccounts::remove(QString name) {
    const auto before = m_records.size();
    m_records.removeIf([&](const SavedAccount& account) { return named(account, name); });
    // An unknown name ends here, with no write and no signal.
    if (m_records.size() == before)
        co_return;
    if (m_currentName == name)
        m_currentName.reset();
    const AccountStore store(m_prefs, m_credentials);
    // The list first: it is what the next start reads, even if the program
    // ends before the credential store has answered.
    auto listWritten = write(name);
    // An unavailable credential store is warned about by the write.
    co_await store.forgetPassword(name);
    if (!co_await whileAlive(this, std::move(listWritten)))
        co_return;
    emit changed();
}

QCoro::Task<void> DeskAccounts::saveCurrentName(QString name) {
    m_currentName = name;
    try {
        QCoro::Task<void> saved = AccountStore(m_prefs, m_credentials).saveCurrentName(name);
        // whileAlive() rethrows a refused write only while this object exists, so the handler may
        // use m_warn.
        co_await whileAlive(this, std::move(saved));
    } catch (const PreferencesStoreError&) {
        m_warn(desk_warnings::notSaved());
    }
}

QCoro::Task<void> DeskAccounts::write(QString secretOf) {
    try {
        std::optional<QString> secrets;
        // The exchange yields the old flag. Saving "a" and then "b" in a fresh run passes no name
        // the first time, which covers every password, and "b" the second time.
        if (std::exchange(m_secretsMoved, true))
            secrets = std::move(secretOf);
        QCoro::Task<void> saved = AccountStore(m_prefs, m_credentials).save(m_records, secrets);
        co_await whileAlive(this, std::move(saved));
    } catch (const PreferencesStoreError&) {
        m_warn(desk_warnings::notSaved());
    }
}
