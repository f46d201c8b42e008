#pragma once

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class PreferencesStore;
class CredentialStore;

// The language-model settings the assistant service is to use.
class LlmConfig {
public:
    LlmConfig(QString baseUrl, QString apiKey, QString model);

    const QString& baseUrl() const { return m_baseUrl; }
    const QString& apiKey() const { return m_apiKey; }
    const QString& model() const { return m_model; }

    // All three non-empty, untrimmed.
    bool isValid() const;

    // Keys in order: baseUrl, apiKey, model.
    nlohmann::ordered_json toJson() const;
    // Throws ProtocolError unless all three keys are present as strings.
    static LlmConfig fromJson(const nlohmann::ordered_json& json);

    // Never contains the key itself.
    QString toString() const;

    // The configuration stored under "llm_config", its key taken from the
    // credential store; nullopt when none is stored or it cannot be read.
    // Both stores must outlive the operation.
    static QCoro::Task<std::optional<LlmConfig>> loadFromPrefs(PreferencesStore& prefs,
                                                               CredentialStore& credentials);
    // Stores this configuration under "llm_config", its key in the credential
    // store (kept out of the preferences even when that store is unavailable).
    // Throws PreferencesStoreError when the preferences did not take the write.
    QCoro::Task<void> saveToPrefs(PreferencesStore& prefs, CredentialStore& credentials) const;

    bool operator==(const LlmConfig&) const = default;

private:
    QString m_baseUrl;
    QString m_apiKey;
    QString m_model;
};
