/*
 * Checks that a coroutine awaiting a task through whileAlive gets the task's result or exception
 * while the owner QObject lives, and ends quietly once the owner is gone. The helper coroutines
 * report through pointers to a test's local variables, so each test runs them to their end with
 * QCoro::waitFor before those variables go out of scope.
 */
#include <QCoroTimer>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "async/while_alive.h"

using namespace std::chrono_literals;

namespace {

// The timer makes the task suspend, so the caller gets control back and can destroy the owner
// before the value arrives.
QCoro::Task<int> answerLater(int value) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10ms);
    co_await timer;
    co_return value;
}

QCoro::Task<void> failLater() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10ms);
    co_await timer;
    throw std::runtime_error("refused");
}

// What a member coroutine of `owner` does after the wait: records how far it got.
QCoro::Task<void> goOn(QObject* owner, QCoro::Task<int> task, int* result, bool* reached) {
    const std::optional<int> value = co_await whileAlive(owner, std::move(task));
    if (!value)
        co_return;
    *reached = true;
    *result = *value;
}

QCoro::Task<void> goOnAfterFailure(QObject* owner, bool* caught, bool* reached) {
    try {
        QCoro::Task<void> failing = failLater();
        // A gone owner ends the coroutine here, so neither flag is set on that path.
        if (!co_await whileAlive(owner, std::move(failing)))
            co_return;
        *reached = true;
    } catch (const std::runtime_error&) {
        *caught = true;
    }
}

} // namespace

class TestWhileAlive : public QObject {
    Q_OBJECT

private slots:
    void resultReachesALiveOwner() {
        QObject owner;
        int result = 0;
        bool reached = false;
        QCoro::waitFor(goOn(&owner, answerLater(7), &result, &reached));
        QVERIFY(reached);
        QCOMPARE(result, 7);
    }

    void goneOwnerStopsTheCoroutine() {
        auto owner = std::make_unique<QObject>();
        int result = 0;
        bool reached = false;
        auto running = goOn(owner.get(), answerLater(7), &result, &reached);
        // The coroutine is still suspended on the 10 ms timer. The waitFor below also shows that
        // it finishes instead of hanging.
        owner.reset();
        QCoro::waitFor(std::move(running));
        QVERIFY(!reached);
        QCOMPARE(result, 0);
    }

    void failureReachesOnlyALiveOwner_data() {
        QTest::addColumn<bool>("ownerStays");
        QTest::newRow("owner stays") << true;
        QTest::newRow("owner gone") << false;
    }

    void failureReachesOnlyALiveOwner() {
        QFETCH(bool, ownerStays);
        auto owner = std::make_unique<QObject>();
        bool caught = false;
        bool reached = false;
        auto running = goOnAfterFailure(owner.get(), &caught, &reached);
        if (!ownerStays)
            owner.reset();
        QCoro::waitFor(std::move(running));
        // reached stays false in both rows, because the task never succeeds.
        QCOMPARE(caught, ownerStays);
        QVERIFY(!reached);
    }
};

QTEST_MAIN(TestWhileAlive)
#include "tst_while_alive.moc"
