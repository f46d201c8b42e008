/*
 * Holds the language-model settings and the confirm switch, and signals when either changes. The
 * switch is written to the preferences here, while a configuration given to setLlmConfig() is only
 * taken into memory.
 */
#include "desk/desk_assistant.h"

#include "async/while_alive.h"
#include "desk/desk_warnings.h"
#include "services/preferences_store.h"

namespace {
const QString kConfirmCommandsKey = QStringLiteral("orvex_ai_confirm_commands");
} // namespace

DeskAssistant::DeskAssistant(std::shared_ptr<PreferencesStore> prefs,
                             std::shared_ptr<CredentialStore> credentials, Warn warn,
                             QObject* parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_credentials(std::move(credentials)),
      m_warn(std::move(warn)) {}

QCoro::Task<void> DeskAssistant::load() {
    // Anything but "true" keeps the commands running at once, as without the switch.
    const bool confirm = m_prefs->getString(kConfirmCommandsKey) == QLatin1String("true");
    if (confirm != m_confirmCommands) {
        m_confirmCommands = confirm;
        emit confirmCommandsChanged();
    }
    // Local copies keep both stores alive for the loader, which gets them by reference and may
    // still be running when this object is destroyed.
    const auto prefs = m_prefs;
    const auto credentials = m_credentials;
    auto loading = LlmConfig::loadFromPrefs(*prefs, *credentials);
    const auto config = co_await whileAlive(this, std::move(loading));
    // A configuration installed while this one was loading is newer.
    if (!config || !*config || m_llmConfig)
        co_return;
    m_llmConfig = std::move(*config);
    emit llmConfigChanged();
}

void DeskAssistant::setLlmConfig(LlmConfig config) {
    m_llmConfig = std::move(config);
    emit llmConfigChanged();
}

QCoro::Task<void> DeskAssistant::setConfirmCommands(bool on) {
    // The new value applies at once, before the write, and a repeated value skips the signal but
    // is still written.
    if (on != m_confirmCommands) {
        m_confirmCommands = on;
        emit confirmCommandsChanged();
    }
    try {
        QCoro::Task<void> stored = m_prefs->setString(
            kConfirmCommandsKey, on ? QStringLiteral("true") : QStringLiteral("false"));
        co_await whileAlive(this, std::move(stored));
    } catch (const PreferencesStoreError&) {
        m_warn(desk_warnings::notSaved());
        // The value is still the new one after a refused write; the signal makes listeners read it
        // again.
        emit confirmCommandsChanged();
    }
}
