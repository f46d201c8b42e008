#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/llm_config.h"

class CredentialStore;
class PreferencesStore;

// The assistant's settings every work area uses: the language-model settings
// and whether the assistant's commands wait for Enter, held once.
class DeskAssistant : public QObject {
    Q_OBJECT

public:
    using Warn = std::function<void(const QString&)>;

    DeskAssistant(std::shared_ptr<PreferencesStore> prefs,
                  std::shared_ptr<CredentialStore> credentials, Warn warn,
                  QObject* parent = nullptr);

    const std::optional<LlmConfig>& llmConfig() const { return m_llmConfig; }
    bool confirmCommands() const { return m_confirmCommands; }

    QCoro::Task<void> load();
    // The settings page has stored `config` already; every area uses it from now.
    void setLlmConfig(LlmConfig config);
    // Kept under its own key; a refused write is warned about.
    QCoro::Task<void> setConfirmCommands(bool on);

signals:
    void llmConfigChanged();
    void confirmCommandsChanged();

private:
    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<CredentialStore> m_credentials;
    Warn m_warn;
    std::optional<LlmConfig> m_llmConfig;
    bool m_confirmCommands = false;
};
