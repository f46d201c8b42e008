/*
 * Plays a credential store over a map: each operation first awaits settle(), which may suspend and
 * may throw, and touches the map only after that.
 */
#include "services/in_memory_credential_store.h"

#include <QCoroTimer>
#include <chrono>

QCoro::Task<void> InMemoryCredentialStore::settle() {
    if (m_asynchronous)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The failure latches: making the store reachable again later does not clear it.
    if (!m_reachable)
        m_failed = true;
    if (m_failed)
        throw CredentialStoreError("the credential store is unavailable");
}

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key) {
    co_await settle();
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> InMemoryCredentialStore::write(QString key, QString secret) {
    co_await settle();
    m_secrets.insert(key, secret);
}

QCoro::Task<void> InMemoryCredentialStore::remove(QString key) {
    co_await settle();
    m_secrets.remove(key);
}
