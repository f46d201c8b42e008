#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// Raised when the credential store cannot be reached or refuses access.
class CredentialStoreError : public std::runtime_error {
public:
    explicit CredentialStoreError(const std::string& what) : std::runtime_error(what) {}
};

// The OS protected credential store for the current user.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // nullopt when nothing is stored under the key; throws CredentialStoreError
    // when the store itself is unavailable.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString secret) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
    // False once the store has failed during this run; from then on every
    // operation throws, so secrets stay in memory until the next start.
    virtual bool isAvailable() const = 0;
};

// Where the secrets live inside the store.
namespace credential_keys {
inline QString accountPassword(const QString& accountName) {
    return QStringLiteral("account-password/") + accountName;
}
inline QString llmApiKey() {
    return QStringLiteral("llm-api-key");
}
inline QString proxyPassword() {
    return QStringLiteral("proxy-password");
}
} // namespace credential_keys
