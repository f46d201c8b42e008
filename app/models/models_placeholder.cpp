// Placeholder bodies, replaced by the protocol work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "models/chat_response.h"
#include "models/command_request.h"
#include "models/command_response.h"
#include "models/connect_request.h"
#include "models/connect_response.h"
#include "models/llm_config.h"

// Empty braces give a JSON null, not an empty object.
nlohmann::ordered_json ConnectRequest::toJson() const { return {}; }
ConnectResponse ConnectResponse::fromJson(const nlohmann::ordered_json& json) { return {}; }
nlohmann::ordered_json CommandRequest::toJson() const { return {}; }
CommandResponse CommandResponse::fromJson(const nlohmann::ordered_json& json) { return {}; }
// Taken by value and moved, so a caller passing temporaries pays for no copy.
LlmConfig::LlmConfig(QString baseUrl, QString apiKey, QString model)
    : m_baseUrl(std::move(baseUrl)), m_apiKey(std::move(apiKey)), m_model(std::move(model)) {}
// Constant, whatever the three fields hold.
bool LlmConfig::isValid() const { return false; }
nlohmann::ordered_json LlmConfig::toJson() const { return {}; }
// The argument is not read, so no input makes this throw; the result holds three empty strings.
LlmConfig LlmConfig::fromJson(const nlohmann::ordered_json& json) { return {{}, {}, {}}; }
QString LlmConfig::toString() const { return {}; }
// The JSON is ignored and a default-constructed response comes back.
ChatResponse ChatResponse::fromJson(const nlohmann::ordered_json& json) { return {}; }
// The message is not carried into the result.
ChatResponse ChatResponse::error(QString message) { return {}; }
QString ChatResponse::toString() const { return {}; }
