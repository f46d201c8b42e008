#include "termination_signals.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>

namespace {

volatile std::sig_atomic_t s_earlier = 0;
void earlierHandler(int signal) {
    s_earlier = signal;
}

// When the signal is sent to the program.
enum class Moment {
    Caught,      // the row's delay after the process catches SIGTERM
    FirstFrame,  // once the window is on the screen
    OverAndOver, // at the first frame, then every 2 ms until the program has ended
};

// A private X server, so the program runs on the real platform and its window
// can be seen appearing.
struct XServer {
    QProcess process;
    QString display;

    ~XServer() {
        // Asked to stop, it removes its lock and socket.
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }

    QString start() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("xdotool is missing: it tells when the window shows");
        // A display no server on this machine listens on, from the sockets the
        // kernel lists: servers of other sessions may share the socket names
        // without sharing /tmp, where Xvfb's own choice looks.
        QFile sockets(QStringLiteral("/proc/net/unix"));
        const QByteArray taken =
            sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
        QString error;
        for (int number = 347; number < 400; ++number) {
            const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
            if (taken.contains(name + '\n'))
                continue;
            // -displayfd 1: the number comes on standard output once it listens.
            process.start(QStringLiteral("Xvfb"),
                          {':' + QString::number(number), "-displayfd", "1", "-screen", "0",
                           "1400x900x24", "-nolisten", "tcp", "-noreset"});
            if (!process.waitForStarted(10000))
                return QStringLiteral("Xvfb did not start: ") + process.errorString();
            const QDeadlineTimer deadline(10000);
            QByteArray told;
            while (!told.endsWith('\n') && !deadline.hasExpired() &&
                   process.state() == QProcess::Running) {
                process.waitForReadyRead(100);
                told += process.readAllStandardOutput();
            }
            if (told.endsWith('\n')) {
                display = ':' + QString::fromLatin1(told.trimmed());
                return {};
            }
            error = QString::fromLocal8Bit(process.readAllStandardError());
            process.kill();
            process.waitForFinished(5000);
        }
        return QStringLiteral("Xvfb found no free display: ") + error;
    }
};

bool windowShown(const QString& display) {
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Sablo$"});
    return search.waitForFinished(5000) && search.exitCode() == 0;
}

// The process has a handler for SIGTERM (the caught-signals mask of /proc).
bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

bool appLibraryLoaded(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/data/app.so");
}

} // namespace

Q_DECLARE_METATYPE(Moment)

class TstTerminationSignals : public QObject {
    Q_OBJECT

    std::unique_ptr<XServer> m_x;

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

    // Handlers taken for the whole process (as the program does first thing):
    // a signal before any watcher waits for the first one, and one after a
    // watcher has gone neither ends the process nor is lost. Runs after the
    // tests above, which need the handlers to come and go.
    void signalBeforeTheWatcherWaitsForIt() {
        QVERIFY(TerminationSignals::installForProcess());
        std::raise(SIGTERM);
        QList<int> received;
        {
            TerminationSignals watcher([&received](int s) { received << s; });
            QVERIFY(watcher.isActive());
            QTRY_COMPARE(received, QList<int>{SIGTERM});
        }
        std::raise(SIGINT);
        TerminationSignals next([&received](int s) { received << s; });
        QTRY_COMPARE(received, (QList<int>{SIGTERM, SIGINT}));
    }

    // The real program ends with exit code 0 whenever the signal comes: while
    // the toolkit, the window and the app still load, once the window shows,
    // and again and again while it winds down. Early moments are counted
    // from the first one it can take a signal at (the first line of main;
    // before it the system's loader is still mapping the libraries, 10 to
    // 30 ms, longer on a busy machine). Each moment a few times over, to
    // catch a race.
    void programEndsWithZero_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<int>("delay"); // ms, after it is caught
        for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}}) {
            const QByteArray prefix = QByteArray(name) + ", ";
            QTest::newRow(prefix + "as soon as it is caught") << signal << Moment::Caught << 0;
            QTest::newRow(prefix + "20 ms after") << signal << Moment::Caught << 20;
            QTest::newRow(prefix + "200 ms after") << signal << Moment::Caught << 200;
            QTest::newRow(prefix + "after the first frame") << signal << Moment::FirstFrame << 0;
            QTest::newRow(prefix + "over and over") << signal << Moment::OverAndOver << 0;
        }
    }
    void programEndsWithZero() {
        QFETCH(int, signal);
        QFETCH(Moment, moment);
        QFETCH(int, delay);
        if (!m_x) {
            m_x = std::make_unique<XServer>();
            const QString error = m_x->start();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", m_x->display);
        env.insert("HOME", home.path());
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(folder, home.filePath(folder));

        bool caughtBeforeTheApp = false;
        constexpr int kRuns = 3;
        for (int run = 1; run <= kRuns; ++run) {
            QProcess program;
            program.setProcessEnvironment(env);
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.start(qEnvironmentVariable("SABLO_BUILD_DIR") + "/sablo", {});
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            const qint64 pid = program.processId();
            const QDeadlineTimer deadline(20000);
            switch (moment) {
            case Moment::Caught:
                while (!catchesSigterm(pid) && !deadline.hasExpired())
                    QThread::yieldCurrentThread();
                caughtBeforeTheApp = caughtBeforeTheApp || !appLibraryLoaded(pid);
                QTest::qSleep(delay);
                break;
            case Moment::FirstFrame:
            case Moment::OverAndOver:
                while (!windowShown(m_x->display) && !deadline.hasExpired() &&
                       !program.waitForFinished(20)) {
                }
                QVERIFY2(windowShown(m_x->display),
                         ("no window in run " + QByteArray::number(run) + ": " + program.readAll())
                             .constData());
                break;
            }
            QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
            ::kill(pid, signal);
            if (moment == Moment::OverAndOver) {
                while (!program.waitForFinished(2) && !deadline.hasExpired())
                    ::kill(pid, signal);
            }
            const bool ended =
                program.state() == QProcess::NotRunning || program.waitForFinished(10000);
            const QByteArray output = program.readAll();
            const QByteArray what = "run " + QByteArray::number(run) + ": " + output;
            QVERIFY2(ended, what.constData());
            QVERIFY2(program.exitStatus() == QProcess::NormalExit, what.constData());
            QVERIFY2(program.exitCode() == 0, what.constData());
        }
        // The handlers are there before the app library loads (seen in at
        // least one run: the program may pass that point between two looks).
        if (moment == Moment::Caught)
            QVERIFY(caughtBeforeTheApp);
    }
};

QTEST_MAIN(TstTerminationSignals)
#include "tst_termination_signals.moc"
