#include "desk/held_credential_store.h"

#include <QCoroFuture>

HeldCredentialStore::HeldCredentialStore(std::shared_ptr<CredentialStore> store)
    : m_store(std::move(store)) {
    m_release.start();
    m_releasedFuture = m_release.future();
}

HeldCredentialStore::~HeldCredentialStore() {
    release();
}

void HeldCredentialStore::release() {
    if (std::exchange(m_released, true))
        return;
    m_release.finish();
}

QCoro::Task<void> HeldCredentialStore::released() {
    if (m_released)
        co_return;
    // A copy: the future outlives this store while a request waits on it.
    const QFuture<void> future = m_releasedFuture;
    co_await future;
}

QCoro::Task<std::optional<QString>> HeldCredentialStore::read(QString key) {
    // Held here: the request may outlast the desk that made it.
    const auto store = m_store;
    // Each task is named: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<void> waiting = released();
    co_await std::move(waiting);
    QCoro::Task<std::optional<QString>> reading = store->read(std::move(key));
    co_return co_await std::move(reading);
}

QCoro::Task<void> HeldCredentialStore::write(QString key, QString secret) {
    const auto store = m_store;
    QCoro::Task<void> waiting = released();
    co_await std::move(waiting);
    QCoro::Task<void> writing = store->write(std::move(key), std::move(secret));
    co_await std::move(writing);
}

QCoro::Task<void> HeldCredentialStore::remove(QString key) {
    const auto store = m_store;
    QCoro::Task<void> waiting = released();
    co_await std::move(waiting);
    QCoro::Task<void> removing = store->remove(std::move(key));
    co_await std::move(removing);
}
