#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "session/saved_account.h"

class CredentialStore;
class PreferencesStore;

// The saved accounts under "orvex_accounts" and the selected account's name
// under "orvex_current_account". Each password lives in the credential store
// under its account's name; the preferences only ever hold it as "".
class AccountStore {
public:
    AccountStore(std::shared_ptr<PreferencesStore> prefs,
                 std::shared_ptr<CredentialStore> credentials);

    // nullopt when nothing is stored; an empty list when the stored text is not
    // a JSON array of objects. A password the credential store holds replaces
    // the stored one; one it lacks stays as read (an older record in clear text).
    QCoro::Task<std::optional<QList<SavedAccount>>> load() const;
    std::optional<QString> currentName() const;

    // Writes the list (passwords as ""), then moves the passwords into the
    // credential store: every one, or only that of the account named
    // `secretOf` when one is named (none when no such account is listed). A
    // password the credential store refuses stays in memory only, never in
    // clear text. Throws PreferencesStoreError when the write fails.
    QCoro::Task<void> save(QList<SavedAccount> accounts,
                           std::optional<QString> secretOf = std::nullopt) const;
    // Throws PreferencesStoreError when the write fails.
    QCoro::Task<void> saveCurrentName(QString name) const;
    // The stored password of a deleted account; an unavailable credential
    // store is left to the caller's warning.
    QCoro::Task<void> forgetPassword(QString name) const;

private:
    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<CredentialStore> m_credentials;
};
