// Loading the stored preferences, whatever a tampered or damaged store holds.
// The input holds the four stored values, separated by 0x1e bytes: shortcuts,
// accounts, the selected account, the language-model settings; a missing part
// is a missing key. Each value is read as UTF-8, as the store hands it out.
#include "fuzz_support.h"
#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"

#include <QCoroTask>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApplication();
    fuzzing::Input input(data, size);
    auto prefs = std::make_shared<InMemoryPreferencesStore>();
    const char* const keys[] = {"orvex_shortcuts", "orvex_accounts", "orvex_current_account",
                                "llm_config"};
    for (const char* key : keys) {
        if (input.atEnd())
            break;
        QCoro::waitFor(
            prefs->setString(QString::fromLatin1(key), QString::fromUtf8(input.until('\x1e'))));
    }

    TerminalProvider provider(
        TerminalProvider::Environment{QStringLiteral("http://127.0.0.1:9/api/v1"), prefs,
                                      std::make_shared<InMemoryCredentialStore>()});
    QCoro::waitFor(provider.preferencesLoaded());

    fuzzing::require(!provider.shortcuts().isEmpty() ||
                         prefs->getString(QStringLiteral("orvex_shortcuts")),
                     "the defaults stand in for missing shortcuts");
    for (const TerminalProvider::Account& account : provider.savedAccounts()) {
        fuzzing::require(account.is_object(), "an account is an object");
        const auto name = account.find("name");
        if (name != account.end() && name->is_string())
            provider.switchToAccount(QString::fromStdString(name->get<std::string>()));
    }
    if (const auto& config = provider.llmConfig()) {
        fuzzing::require(provider.chatApiClient() != nullptr, "a configuration has a client");
        (void)config->toString();
    }
    return 0;
}
