/*
 * Builds the shared state from two stores and loads its parts one after another: accounts,
 * shortcuts, assistant, terminal. The accounts, shortcuts and assistant report trouble through
 * callbacks that end in one pending notice, which waits until a screen takes it. Loading starts in
 * the constructor and goes on in the event loop, so a caller that needs all parts awaits loaded()
 * first.
 */
#include "desk/desk.h"

#include <QCoroFuture>
#include <QPointer>

#include "async/while_alive.h"
#include "desk/desk_warnings.h"
#include "services/credential_store.h"
#include "services/keychain_credential_store.h"
#include "services/preferences_store.h"
#include "services/settings_preferences_store.h"

namespace {

std::shared_ptr<PreferencesStore> orPlatform(std::shared_ptr<PreferencesStore> prefs) {
    return prefs ? std::move(prefs) : std::make_shared<SettingsPreferencesStore>();
}

std::shared_ptr<CredentialStore> orPlatform(std::shared_ptr<CredentialStore> credentials) {
    return credentials ? std::move(credentials) : std::make_shared<KeychainCredentialStore>();
}

} // namespace

Desk::Desk(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<CredentialStore> credentials,
           QObject* parent)
    : QObject(parent), m_prefs(orPlatform(std::move(prefs))),
      m_credentials(orPlatform(std::move(credentials))),
      // The parts may warn from a write that ends after the desk is gone.
      m_accounts(m_prefs, m_credentials,
                 [self = QPointer<Desk>(this)](const QString& text) {
                     // The guard is a QPointer because this callback is copied into the part and
                     // may run from a coroutine that outlives the desk.
                     if (self)
                         self->warn(text);
                 }),
      m_shortcuts(m_prefs,
                  [self = QPointer<Desk>(this)](const QString& text) {
                      if (self)
                          self->warn(text);
                  }),
      m_assistant(m_prefs, m_credentials,
                  [self = QPointer<Desk>(this)](const QString& text) {
                      if (self)
                          self->warn(text);
                  }),
      m_terminal(m_prefs, m_credentials) {
    // A password or key that only lives in memory now is worth one notice.
    connect(&m_accounts, &DeskAccounts::changed, this, &Desk::warnIfCredentialsUnavailable);
    connect(&m_assistant, &DeskAssistant::llmConfigChanged, this,
            &Desk::warnIfCredentialsUnavailable);
    // Must come before load(), which runs at once up to its first suspension and ends by finishing
    // this promise.
    m_ready.start();
    // Not awaited: the parts notify as they load.
    load();
}

Desk::~Desk() = default;

QCoro::Task<void> Desk::load() {
    // Each task is named: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<void> accounts = m_accounts.load();
    if (!co_await whileAlive(this, std::move(accounts)))
        co_return;
    // Reads synchronously, so there is no suspension here and no need to check that the desk still
    // exists.
    m_shortcuts.load();
    QCoro::Task<void> assistant = m_assistant.load();
    if (!co_await whileAlive(this, std::move(assistant)))
        co_return;
    QCoro::Task<void> terminal = m_terminal.load();
    if (!co_await whileAlive(this, std::move(terminal)))
        co_return;
    // Set before the promise finishes, so whoever resumes from loaded() already finds isLoaded()
    // true.
    m_loaded = true;
    m_ready.finish();
}

QCoro::Task<void> Desk::loaded() {
    if (m_loaded)
        co_return;
    co_await m_ready.future();
}

std::optional<QString> Desk::takePendingWarning() {
    return std::exchange(m_pendingWarning, std::nullopt);
}

// Holds one notice: a second one before the first is taken replaces it. The text is kept as well
// as signalled, so a screen that connects later can still fetch it.
void Desk::warn(const QString& text) {
    m_pendingWarning = text;
    emit warningPending();
}

void Desk::warnIfCredentialsUnavailable() {
    if (m_credentials->isAvailable() || m_credentialWarningGiven)
        return;
    // Set on the first notice, so later account or model changes stay silent while the credential
    // store remains unavailable.
    m_credentialWarningGiven = true;
    warn(desk_warnings::credentialsUnavailable());
}
