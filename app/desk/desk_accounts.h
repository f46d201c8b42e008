#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "session/saved_account.h"

class CredentialStore;
class PreferencesStore;

// The saved accounts of every work area, held once: loaded once (each
// password read from the credential store once), and written once per change.
class DeskAccounts : public QObject {
    Q_OBJECT

public:
    using Warn = std::function<void(const QString&)>;

    DeskAccounts(std::shared_ptr<PreferencesStore> prefs,
                 std::shared_ptr<CredentialStore> credentials, Warn warn,
                 QObject* parent = nullptr);

    const QList<SavedAccount>& records() const { return m_records; }
    // The account chosen last, as the store holds it; a new area starts on it.
    const std::optional<QString>& currentName() const { return m_currentName; }

    QCoro::Task<void> load();
    // In place of the account of the same name, or added; its password goes
    // to the credential store, the list to the preferences.
    QCoro::Task<void> save(SavedAccount record);
    QCoro::Task<void> remove(QString name);
    // Remembers the choice; a refused write is warned about.
    QCoro::Task<void> saveCurrentName(QString name);

signals:
    void changed();

private:
    // The list, and the password of the account named `secretOf`.
    QCoro::Task<void> write(QString secretOf);

    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<CredentialStore> m_credentials;
    Warn m_warn;
    QList<SavedAccount> m_records;
    std::optional<QString> m_currentName;
    // The first write of a run moves every password (one read in clear from
    // an older file, say); later ones only the changed account's.
    bool m_secretsMoved = false;
};
