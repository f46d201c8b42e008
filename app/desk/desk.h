#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

#include "desk/desk_accounts.h"
#include "desk/desk_assistant.h"
#include "desk/desk_shortcuts.h"
#include "desk/desk_terminal.h"

class CredentialStore;
class PreferencesStore;

// What the work areas share, held once by the app: the saved accounts, the
// shortcuts, the assistant's settings and the terminal preferences. Each part
// loads once, writes once per change and has its own signal; every area's
// session model is given the desk and reads through it.
class Desk : public QObject {
    Q_OBJECT

public:
    // Null stores: the platform's (QSettings, the OS credential store).
    explicit Desk(std::shared_ptr<PreferencesStore> prefs = {},
                  std::shared_ptr<CredentialStore> credentials = {}, QObject* parent = nullptr);
    ~Desk() override;

    PreferencesStore* prefs() const { return m_prefs.get(); }
    CredentialStore* credentials() const { return m_credentials.get(); }
    const std::shared_ptr<PreferencesStore>& sharedPrefs() const { return m_prefs; }
    const std::shared_ptr<CredentialStore>& sharedCredentials() const { return m_credentials; }

    DeskAccounts& accounts() { return m_accounts; }
    const DeskAccounts& accounts() const { return m_accounts; }
    DeskShortcuts& shortcuts() { return m_shortcuts; }
    const DeskShortcuts& shortcuts() const { return m_shortcuts; }
    DeskAssistant& assistant() { return m_assistant; }
    const DeskAssistant& assistant() const { return m_assistant; }
    DeskTerminal& terminal() { return m_terminal; }
    const DeskTerminal& terminal() const { return m_terminal; }

    bool isLoaded() const { return m_loaded; }
    // Completes once every part has loaded (at once after that).
    QCoro::Task<void> loaded();

    // A one-time notice for the screens (a refused write, an unavailable
    // credential store); the first screen to take it clears it.
    std::optional<QString> takePendingWarning();
    bool hasPendingWarning() const { return m_pendingWarning.has_value(); }

signals:
    // A notice waits to be taken.
    void warningPending();

private:
    QCoro::Task<void> load();
    void warn(const QString& text);
    void warnIfCredentialsUnavailable();

    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<CredentialStore> m_credentials;
    DeskAccounts m_accounts;
    DeskShortcuts m_shortcuts;
    DeskAssistant m_assistant;
    DeskTerminal m_terminal;
    bool m_loaded = false;
    QPromise<void> m_ready;
    std::optional<QString> m_pendingWarning;
    bool m_credentialWarningGiven = false; // once per run
};
