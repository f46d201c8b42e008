#pragma once

#include "services/credential_store.h"

// CredentialStore on the OS store through QtKeychain (Secret Service on Linux,
// Credential Manager on Windows). Never falls back to a clear-text file.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Sablo"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;
    bool isAvailable() const override { return m_available; }

    const QString& service() const { return m_service; }

private:
    void failIfUnavailable() const;

    QString m_service;
    bool m_available = true;
};
