#pragma once

#include "services/credential_store.h"

#include <QMap>

// CredentialStore in memory, for tests: can play an unavailable store and can
// complete its operations on a later turn of the event loop, as the OS store does.
class InMemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;
    bool isAvailable() const override { return !m_failed; }

    // An unreachable store fails every operation from then on, as the OS store does.
    void setReachable(bool reachable) { m_reachable = reachable; }
    void setAsynchronous(bool asynchronous) { m_asynchronous = asynchronous; }
    bool contains(const QString& key) const { return m_secrets.contains(key); }
    qsizetype size() const { return m_secrets.size(); }

private:
    QCoro::Task<void> settle();

    QMap<QString, QString> m_secrets;
    bool m_reachable = true;
    bool m_failed = false;
    bool m_asynchronous = false;
};
