#pragma once

#include <QFuture>
#include <QPromise>
#include <memory>

#include "services/credential_store.h"

// A credential store whose requests wait until it is released, then go to the
// store it holds in the order they came. Reaching the OS store loads its
// libraries and may start its service; held until after the first frame,
// that no longer delays the window.
class HeldCredentialStore : public CredentialStore {
public:
    explicit HeldCredentialStore(std::shared_ptr<CredentialStore> store);
    ~HeldCredentialStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;
    bool isAvailable() const override { return m_store->isAvailable(); }

    // Lets the waiting requests and every later one through; once is enough.
    void release();
    bool isReleased() const { return m_released; }

private:
    QCoro::Task<void> released();

    std::shared_ptr<CredentialStore> m_store;
    bool m_released = false;
    QPromise<void> m_release;
    QFuture<void> m_releasedFuture;
};
