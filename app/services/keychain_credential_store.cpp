/*
 * Runs each credential operation as one QtKeychain job: check m_available, build the job, start it
 * and wait, then read its error. The first real failure clears m_available, after which read,
 * write and remove throw without starting a job. A missing entry is no such failure for read and
 * remove.
 */
#include "services/keychain_credential_store.h"

#include <QCoroSignal>
#include <QPointer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Job> using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <typename Job> JobPtr<Job> makeJob(const QString& service, const QString& key) {
    JobPtr<Job> job(new Job(service));
    // Owned here and deleted later: the finished signal may still be on the
    // stack when the awaiting coroutine resumes.
    job->setAutoDelete(false);
    // With the fallback off, a missing keychain is an error rather than a reason to store the
    // secret in plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Connects before starting, so a job that finishes at once is not missed.
QCoro::Task<void> run(QKeychain::Job* job) {
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

void KeychainCredentialStore::failIfUnavailable() const {
    if (!m_available)
        throw CredentialStoreError("the credential store was unavailable earlier in this run");
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    failIfUnavailable();
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    // Tested before the general error check, so an absent key yields nullopt and leaves the store
    // available.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        m_available = false;
        throw CredentialStoreError(job->errorString().toStdString());
    }
    co_return job->textData();
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString secret) {
    failIfUnavailable();
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(secret);
    co_await run(job.get());
    // No exemption for EntryNotFound here: any error from a write marks the store unavailable.
    if (job->error() != QKeychain::NoError) {
        m_available = false;
        throw CredentialStoreError(job->errorString().toStdString());
    }
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key) {
    failIfUnavailable();
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    // Deleting an absent key already gives the wanted state, so it counts as success.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        m_available = false;
        throw CredentialStoreError(job->errorString().toStdString());
    }
}
