/*
 * Builds, checks, serializes and describes the language-model settings. The reader turns a
 * malformed record into an exception before any object exists, and the description hides the key.
 */
#include "models/llm_config.h"

#include "models/json_fields.h"

LlmConfig::LlmConfig(QString baseUrl, QString apiKey, QString model)
    : m_baseUrl(std::move(baseUrl)), m_apiKey(std::move(apiKey)), m_model(std::move(model)) {}

bool LlmConfig::isValid() const {
    // Blanks count as content here: a model of one space passes.
    return !m_baseUrl.isEmpty() && !m_apiKey.isEmpty() && !m_model.isEmpty();
}

nlohmann::ordered_json LlmConfig::toJson() const {
    using json_fields::toStd;
    // ordered_json keeps insertion order, so these assignments fix the key order.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["baseUrl"] = toStd(m_baseUrl);
    json["apiKey"] = toStd(m_apiKey);
    json["model"] = toStd(m_model);
    return json;
}

LlmConfig LlmConfig::fromJson(const nlohmann::ordered_json& json) {
    using namespace json_fields;
    requireObject(json, "LLM configuration");
    return LlmConfig(requiredString(json, "baseUrl"), requiredString(json, "apiKey"),
                     requiredString(json, "model"));
}

QString LlmConfig::toString() const {
    // The mask has a fixed length, so it shows whether a key is set but not how long it is.
    const QString mask = m_apiKey.isEmpty() ? QString() : QStringLiteral("***");
    return QStringLiteral("LlmConfig(baseUrl: ") + m_baseUrl + QStringLiteral(", model: ") +
           m_model + QStringLiteral(", apiKey: ") + mask + QLatin1Char(')');
}
