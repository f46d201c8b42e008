// The session model's face over the desk: the shortcuts, the saved accounts,
// the language-model settings and the terminal preferences every area shares.
// The desk loads and writes them once; here each area follows its signals,
// keeps its own choice of account, and notifies its screens once per change.
#include "async/while_alive.h"
#include "providers/created_at.h"
#include "providers/terminal_provider.h"
#include "providers/terminal_text.h"

#include <QCoroFuture>
#include <algorithm>

namespace {

bool named(const SavedAccount& account, const QString& name) {
    return account.hasName() && account.name() == name;
}

} // namespace

QList<TerminalProvider::Shortcut> TerminalProvider::defaultShortcuts() {
    return ShortcutStore::defaults();
}

QList<TerminalProvider::Account> TerminalProvider::savedAccounts() const {
    const QList<SavedAccount>& records = m_desk->accounts().records();
    QList<Account> accounts;
    accounts.reserve(records.size());
    for (const SavedAccount& account : records)
        accounts.append(account.json());
    return accounts;
}

// --- following the desk -------------------------------------------------------

void TerminalProvider::followDesk() {
    Desk* desk = m_desk.get();
    QObject::connect(&desk->accounts(), &DeskAccounts::changed, this, [this] {
        const QList<SavedAccount>& records = m_desk->accounts().records();
        if (m_currentAccountName &&
            std::none_of(records.cbegin(), records.cend(), [this](const SavedAccount& account) {
                return named(account, *m_currentAccountName);
            }))
            m_currentAccountName.reset();
        emit accountsChanged();
        notify();
    });
    QObject::connect(&desk->shortcuts(), &DeskShortcuts::changed, this, [this] {
        emit shortcutsChanged();
        notify();
    });
    QObject::connect(&desk->assistant(), &DeskAssistant::llmConfigChanged, this, [this] {
        renewChatClient();
        emit llmConfigChanged();
        notify();
    });
    QObject::connect(&desk->assistant(), &DeskAssistant::confirmCommandsChanged, this, [this] {
        emit llmConfigChanged();
        notify();
    });
    QObject::connect(&desk->terminal(), &DeskTerminal::scrollbackLimitChanged, this,
                     [this] { applyScrollbackLimit(); });
}

void TerminalProvider::ensureChatClient() {
    if (m_desk->assistant().llmConfig() && !m_chatApiClient)
        m_chatApiClient = std::make_unique<ChatApiClient>(m_environment.gatewayUrl);
}

void TerminalProvider::renewChatClient() {
    // Every save of the settings gives a fresh client for the requests after it.
    if (m_desk->assistant().llmConfig())
        m_chatApiClient = std::make_unique<ChatApiClient>(m_environment.gatewayUrl);
}

// --- loading ------------------------------------------------------------------

QCoro::Task<void> TerminalProvider::initializePreferences() {
    m_preferencesReady.start();
    QCoro::Task<void> deskLoaded = m_desk->loaded();
    if (!co_await whileAlive(this, std::move(deskLoaded)))
        co_return;
    // A new area starts on the account chosen last.
    const std::optional<QString>& chosen = m_desk->accounts().currentName();
    if (chosen && !m_currentAccountName) {
        m_currentAccountName = chosen;
        loadAccount(*chosen);
    }
    ensureChatClient();
    m_preferencesLoaded = true;
    m_preferencesReady.finish();
    // Each part notified as it arrived; only a limit set before this area
    // opened is new here.
    if (m_desk->terminal().hasScrollbackLimit())
        applyScrollbackLimit();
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

void TerminalProvider::loadAccount(const QString& name) {
    const QList<SavedAccount>& records = m_desk->accounts().records();
    const auto it = std::find_if(records.cbegin(), records.cend(),
                                 [&](const SavedAccount& account) { return named(account, name); });
    if (it == records.cend())
        return;
    m_host = it->host();
    m_port = it->port();
    m_username = it->username();
    m_password = it->password();
    m_ssl = it->ssl();
    m_currentAccountName = name;
    emit accountsChanged();
    notify();
}

// --- shortcuts ----------------------------------------------------------------
// Each waits for the load, then changes the one list; every area notifies once
// the desk has written it.

QCoro::Task<void> TerminalProvider::addShortcut(QString label, QString cmd) {
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    co_await m_desk->shortcuts().add(std::move(label), std::move(cmd));
}

QCoro::Task<void> TerminalProvider::updateShortcut(qsizetype index, QString label, QString cmd) {
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    co_await m_desk->shortcuts().update(index, std::move(label), std::move(cmd));
}

QCoro::Task<void> TerminalProvider::deleteShortcut(qsizetype index) {
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    co_await m_desk->shortcuts().remove(index);
}

QCoro::Task<void> TerminalProvider::resetShortcuts() {
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    co_await m_desk->shortcuts().reset();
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
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    // The desk is held here: it finishes the write even if this area closes.
    const std::shared_ptr<Desk> desk = m_desk;
    co_await desk->accounts().save(std::move(record));
}

QCoro::Task<void> TerminalProvider::deleteAccount(QString name) {
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    const std::shared_ptr<Desk> desk = m_desk;
    co_await desk->accounts().remove(std::move(name));
}

void TerminalProvider::switchToAccount(const QString& name) {
    loadAccount(name);
    // Not awaited: the choice is written in the background; a refused write
    // leaves a notice for the screens.
    [](QPointer<TerminalProvider> self, std::shared_ptr<Desk> desk,
       QString name) -> QCoro::Task<void> {
        co_await desk->accounts().saveCurrentName(name);
        if (self && desk->hasPendingWarning())
            self->notify();
    }(QPointer<TerminalProvider>(this), m_desk, name);
}

// --- language-model settings --------------------------------------------------

void TerminalProvider::setLlmConfig(LlmConfig config) {
    // Every area, this one too, notifies through the desk's signal.
    m_desk->assistant().setLlmConfig(std::move(config));
}

QCoro::Task<void> TerminalProvider::setConfirmAssistantCommands(bool on) {
    QCoro::Task<void> loaded = waitForPrefs();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    const std::shared_ptr<Desk> desk = m_desk;
    co_await desk->assistant().setConfirmCommands(on);
}

// --- scrollback ---------------------------------------------------------------

void TerminalProvider::setScrollbackLimit(qsizetype lines, qsizetype bytes) {
    // Every area follows the desk's signal; this one even when the desk held
    // the limit already.
    m_desk->terminal().setScrollbackLimit(lines, bytes);
    applyScrollbackLimit();
}

void TerminalProvider::applyScrollbackLimit() {
    const DeskTerminal& terminal = m_desk->terminal();
    if (terminal.scrollbackLines() == m_buffer.lineLimit() &&
        terminal.scrollbackBytes() == m_buffer.byteLimit())
        return;
    m_buffer.setLimit(terminal.scrollbackLines(), terminal.scrollbackBytes());
    // A lowered limit applies at once, through the one notification, which
    // also tells observers of the new limit.
    notify();
}
