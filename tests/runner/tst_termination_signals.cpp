#include "termination_signals.h"

#include <QTest>
#include <QThread>
#include <csignal>

namespace {

volatile std::sig_atomic_t s_earlier = 0;
void earlierHandler(int signal) {
    s_earlier = signal;
}

} // namespace

class TstTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    // The signal reaches the callback on the UI thread, from the event loop,
    // not from inside the handler.
    void signalBecomesACallOnTheUiThread_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalBecomesACallOnTheUiThread() {
        QFETCH(int, signal);
        QList<int> received;
        QThread* thread = nullptr;
        TerminationSignals watcher([&](int s) {
            received << s;
            thread = QThread::currentThread();
        });
        QVERIFY(watcher.isActive());
        QCOMPARE(std::raise(signal), 0);
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, QList<int>{signal});
        QCOMPARE(thread, QThread::currentThread());
    }

    // Two signals in a row give two calls; the program decides what a second one means.
    void everySignalIsDelivered() {
        QList<int> received;
        TerminationSignals watcher([&](int s) { received << s; });
        std::raise(SIGTERM);
        std::raise(SIGINT);
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received, (QList<int>{SIGTERM, SIGINT}));
    }

    // Once the watcher is gone, the handler that was there before is back.
    void earlierHandlerComesBack() {
        const auto previous = std::signal(SIGTERM, earlierHandler);
        {
            int calls = 0;
            TerminationSignals watcher([&calls](int) { ++calls; });
            std::raise(SIGTERM);
            QTRY_COMPARE(calls, 1);
            QCOMPARE(int(s_earlier), 0);
        }
        std::raise(SIGTERM);
        QCOMPARE(int(s_earlier), SIGTERM);
        std::signal(SIGTERM, previous);
    }

    // A signal ignored by whoever started the program stays ignored.
    void ignoredSignalStaysIgnored() {
        const auto previous = std::signal(SIGINT, SIG_IGN);
        {
            QList<int> received;
            TerminationSignals watcher([&received](int s) { received << s; });
            std::raise(SIGINT);
            std::raise(SIGTERM);
            QTRY_COMPARE(received, QList<int>{SIGTERM});
            QTest::qWait(20);
            QCOMPARE(received, QList<int>{SIGTERM});
        }
        std::signal(SIGINT, previous);
    }

    // One owner of the handlers at a time: a second watcher stays inactive.
    void secondWatcherIsInactive() {
        TerminationSignals first([](int) {});
        TerminationSignals second([](int) {});
        QVERIFY(first.isActive());
        QVERIFY(!second.isActive());
    }
};

QTEST_MAIN(TstTerminationSignals)
#include "tst_termination_signals.moc"
