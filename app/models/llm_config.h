#pragma once

#include <QString>
#include <nlohmann/json.hpp>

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

    bool operator==(const LlmConfig&) const = default;

private:
    QString m_baseUrl;
    QString m_apiKey;
    QString m_model;
};
