// Storage of LlmConfig: the record under "llm_config", the key in the credential store.
#include "models/llm_config.h"
#include "services/credential_store.h"
#include "services/preferences_store.h"

namespace {

const QString kPreferenceKey = QStringLiteral("llm_config");

} // namespace

QCoro::Task<std::optional<LlmConfig>> LlmConfig::loadFromPrefs(PreferencesStore& prefs,
                                                               CredentialStore& credentials) {
    const std::optional<QString> stored = prefs.getString(kPreferenceKey);
    if (!stored)
        co_return std::nullopt;
    const auto json = nlohmann::ordered_json::parse(stored->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        co_return std::nullopt;
    std::optional<LlmConfig> config;
    try {
        config = fromJson(json);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }

    // Nothing in the credential store: the value read from the preferences
    // stands, which is how a key stored in clear text earlier is still read.
    std::optional<QString> secret;
    try {
        secret = co_await credentials.read(credential_keys::llmApiKey());
    } catch (const CredentialStoreError&) {
        // The caller sees it through credentials.isAvailable().
    }
    if (secret)
        // Assigned, not emplaced: emplace would destroy the fields it reads from.
        config = LlmConfig(config->baseUrl(), *secret, config->model());
    co_return config;
}

QCoro::Task<void> LlmConfig::saveToPrefs(PreferencesStore& prefs,
                                         CredentialStore& credentials) const {
    // A copy: the record may be a temporary of the caller's that is gone
    // before the credential store answers.
    const LlmConfig config = *this;
    try {
        if (config.apiKey().isEmpty())
            co_await credentials.remove(credential_keys::llmApiKey());
        else
            co_await credentials.write(credential_keys::llmApiKey(), config.apiKey());
    } catch (const CredentialStoreError&) {
        // The key lives on in the installed configuration for this run only;
        // it is never written to the preferences in its place.
    }
    auto json = config.toJson();
    json["apiKey"] = "";
    co_await prefs.setString(
        kPreferenceKey, QString::fromStdString(
                            json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}
