/*
 * Checks a credential store that keeps requests back until release() and then passes them to the
 * store behind it. The inner store records what it is asked or is made to fail, and helper
 * coroutines turn an answer, a completion or a CredentialStoreError into a plain variable the test
 * can poll. QCoro tasks start when called, so a request that is not awaited is already waiting in
 * the held store while the test goes on.
 */
#include <QCoroTask>
#include <QTest>
#include <memory>

#include "desk/held_credential_store.h"
#include "services/in_memory_credential_store.h"

namespace {

// Records what reaches the store behind the held one, in order.
class RecordingCredentials : public InMemoryCredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Recorded before the inner store is awaited, so the list shows the order of arrival and
        // not of completion.
        seen << QStringLiteral("read ") + key;
        co_return co_await InMemoryCredentialStore::read(key);
    }
    QCoro::Task<void> write(QString key, QString secret) override {
        seen << QStringLiteral("write ") + key;
        co_await InMemoryCredentialStore::write(key, secret);
    }
    QCoro::Task<void> remove(QString key) override {
        seen << QStringLiteral("remove ") + key;
        co_await InMemoryCredentialStore::remove(key);
    }
    QStringList seen;
};

// Parameters, not lambda captures: the coroutine outlives the statement that starts it.
QCoro::Task<void> readInto(CredentialStore* store, QString key, std::optional<QString>* answer) {
    *answer = co_await store->read(std::move(key));
}

// The mark is set only once the removal has completed, so store and done must stay valid until
// then.
QCoro::Task<void> removeThenMark(CredentialStore* store, QString key, bool* done) {
    co_await store->remove(std::move(key));
    *done = true;
}

QCoro::Task<void> readExpectingFailure(CredentialStore* store, QString key, bool* failed) {
    try {
        // Only CredentialStoreError sets the flag; another exception would leave it false and pass
        // out through the task.
        co_await store->read(std::move(key));
    } catch (const CredentialStoreError&) {
        *failed = true;
    }
}

} // namespace

class TestHeldCredentialStore : public QObject {
    Q_OBJECT

private slots:
    // Nothing reaches the store before the release; then every request does, in
    // the order it came, and gets its answer.
    void requestsWaitForTheReleaseThenGoInOrder() {
        auto inner = std::make_shared<RecordingCredentials>();
        inner->setAsynchronous(true);
        HeldCredentialStore held(inner);
        std::optional<QString> answer;
        bool removed = false;
        auto write = held.write(QStringLiteral("a"), QStringLiteral("secret"));
        auto read = readInto(&held, QStringLiteral("a"), &answer);
        auto remove = removeThenMark(&held, QStringLiteral("b"), &removed);
        // Runs the event loop for a while, so a request that slipped through early would have time
        // to show.
        QTest::qWait(50);
        QVERIFY(inner->seen.isEmpty());
        QVERIFY(!answer);

        held.release();
        // The removal was asked for last, so its completion stands for all three requests.
        QTRY_VERIFY(removed);
        // The read finds the secret only if the write queued before it went first.
        QCOMPARE(answer, QStringLiteral("secret"));
        QCOMPARE(inner->seen, (QStringList{QStringLiteral("write a"), QStringLiteral("read a"),
                                           QStringLiteral("remove b")}));
    }

    void afterTheReleaseRequestsGoAtOnce() {
        auto inner = std::make_shared<RecordingCredentials>();
        HeldCredentialStore held(inner);
        held.release();
        held.release(); // twice is harmless
        QCoro::waitFor(held.write(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(QCoro::waitFor(held.read(QStringLiteral("k"))), QStringLiteral("v"));
        // A key that was never written gives an empty optional, not an exception.
        QCOMPARE(QCoro::waitFor(held.read(QStringLiteral("missing"))), std::nullopt);
    }

    // An unreachable store still fails the request, and says so afterwards.
    void aFailureOfTheStoreReachesTheCaller() {
        auto inner = std::make_shared<InMemoryCredentialStore>();
        inner->setReachable(false);
        HeldCredentialStore held(inner);
        // Before the release the held store reports itself available although the store behind it
        // cannot be reached. Only after the failed read is the answer expected to be false.
        QVERIFY(held.isAvailable());
        bool failed = false;
        auto reading = readExpectingFailure(&held, QStringLiteral("k"), &failed);
        held.release();
        QTRY_VERIFY(failed);
        QVERIFY(!held.isAvailable());
    }

    // A store dropped while a write waits (the program closing) still hands
    // the write on.
    void aWaitingWriteIsNotLostWhenTheStoreGoes() {
        auto inner = std::make_shared<RecordingCredentials>();
        auto held = std::make_unique<HeldCredentialStore>(inner);
        QCoro::Task<void> writing = held->write(QStringLiteral("k"), QStringLiteral("v"));
        QCoreApplication::processEvents();
        QVERIFY(inner->seen.isEmpty());
        // The task outlives the held store it was started on. It has to finish through inner,
        // which the test still owns.
        held.reset();
        QCoro::waitFor(std::move(writing));
        QVERIFY(inner->contains(QStringLiteral("k")));
    }
};

QTEST_GUILESS_MAIN(TestHeldCredentialStore)
#include "tst_held_credential_store.moc"
