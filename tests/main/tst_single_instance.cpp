#include <QCoreApplication>
#include <QCoroTask>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "main/single_instance.h"

using namespace std::chrono_literals;
using Claim = SingleInstance::Claim;
using Answer = SingleInstance::Answer;

namespace {

QStringList socketsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.socket")}, QDir::System);
}

// As a separate program: claims for the settings file and folder given, says
// so on its output and waits to be killed (a crash, as far as the lock goes).
int holdAndWait(const QString& settings, const QString& folder) {
    SingleInstance instance(settings, folder);
    if (instance.claim() != Claim::First)
        return 2;
    std::printf("claimed\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QString buildDir() {
    return qEnvironmentVariable("SABLO_BUILD_DIR");
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString folder() const { return dir.filePath(QStringLiteral("run")); }
    QString settings(const QString& name = QStringLiteral("a")) const {
        return dir.filePath(name + QStringLiteral("/Sablo.ini"));
    }

private slots:
    void init() {
        // As a session's runtime folder is; Qt takes no other.
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QFile::setPermissions(folder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The later start's arguments reach the first, which brings its window forward.
    void laterStartHandsItsArgumentsOver() {
        SingleInstance first(settings(), folder());
        QCOMPARE(first.claim(), Claim::First);
        QStringList received;
        first.setActivation([&received](const QStringList& arguments) {
            received = arguments;
            return true;
        });

        SingleInstance later(settings(), folder());
        QCOMPARE(later.claim(), Claim::Running);
        const QStringList arguments{QStringLiteral("--lang"), QStringLiteral("en"),
                                    QStringLiteral("中文 \"引号\"")};
        QCOMPARE(QCoro::waitFor(later.handOver(arguments, 5s)), Answer::Raised);
        QCOMPARE(received, arguments);
    }

    // Another settings file is another program; one reached by another path is not.
    void theSettingsFileNamesTheProgram() {
        SingleInstance first(settings(QStringLiteral("a")), folder());
        QCOMPARE(first.claim(), Claim::First);
        SingleInstance other(settings(QStringLiteral("b")), folder());
        QCOMPARE(other.claim(), Claim::First);
        QVERIFY(first.serverName() != other.serverName());

        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a"))));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("link"))));
        SingleInstance sameByLink(settings(QStringLiteral("link")), folder());
        QCOMPARE(sameByLink.claim(), Claim::Running);
    }

    // Lock and socket are the user's alone.
    void socketIsTheUsersOnly() {
        SingleInstance first(settings(), folder());
        QCOMPARE(first.claim(), Claim::First);
        const QFileInfo socket(first.serverName());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    // A run that crashed leaves its lock and its socket; the next start runs.
    void crashedRunDoesNotBlockTheNext() {
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), settings(), folder()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("claimed"));
        {
            SingleInstance later(settings(), folder());
            QCOMPARE(later.claim(), Claim::Running);
        }
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(10000));

        SingleInstance next(settings(), folder());
        QVERIFY(QFileInfo::exists(next.lockPath()));
        QVERIFY(QFileInfo::exists(next.serverName()));
        QCOMPARE(next.claim(), Claim::First);
        next.setActivation([](const QStringList&) { return true; });
        SingleInstance after(settings(), folder());
        QCOMPARE(after.claim(), Claim::Running);
        QCOMPARE(QCoro::waitFor(after.handOver({}, 5s)), Answer::Raised);
    }

    // While the running program closes, the later start waits and then runs.
    void startDuringCloseRunsOnceTheFirstHasEnded() {
        auto first = std::make_unique<SingleInstance>(settings(), folder());
        QCOMPARE(first->claim(), Claim::First);
        first->setActivation([](const QStringList&) { return false; });
        QTimer::singleShot(300, this, [&first] { first.reset(); });

        SingleInstance later(settings(), folder());
        QCOMPARE(later.claim(), Claim::Running);
        QCOMPARE(QCoro::waitFor(later.handOver({}, 5s)), Answer::Claimed);
        // It listens now in its turn.
        later.setActivation([](const QStringList&) { return true; });
        SingleInstance third(settings(), folder());
        QCOMPARE(third.claim(), Claim::Running);
        QCOMPARE(QCoro::waitFor(third.handOver({}, 5s)), Answer::Raised);
    }

    // A program that ends just as a later start asks, hanging up without a
    // word: the later start tries again and runs in its turn.
    void programEndingWhileAskedLetsTheStartRun() {
        SingleInstance later(settings(), folder());
        auto lock = std::make_unique<QLockFile>(later.lockPath());
        QVERIFY(lock->tryLock(0));
        QLocalServer ending;
        QVERIFY(ending.listen(later.serverName()));
        int asked = 0;
        connect(&ending, &QLocalServer::newConnection, this, [&] {
            QLocalSocket* socket = ending.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                ++asked;
                ending.close();
                lock.reset();
                socket->abort();
            });
        });

        QCOMPARE(later.claim(), Claim::Running);
        QCOMPARE(QCoro::waitFor(later.handOver({}, 5s)), Answer::Claimed);
        QCOMPARE(asked, 1);
    }

    // A program that holds the lock but never answers: the later start gives up.
    void silentProgramIsNoAnswer() {
        SingleInstance probe(settings(), folder());
        QLockFile lock(probe.lockPath());
        QVERIFY(lock.tryLock(0));
        QLocalServer silent;
        QVERIFY(silent.listen(probe.serverName()));

        QCOMPARE(probe.claim(), Claim::Running);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QCoro::waitFor(probe.handOver({}, 400ms)), Answer::NoAnswer);
        QVERIFY(timer.elapsed() < 3000);
    }

    // A request without its line end is cut off at the limit, unanswered.
    void oversizedRequestIsDropped() {
        SingleInstance first(settings(), folder());
        QCOMPARE(first.claim(), Claim::First);
        bool activated = false;
        first.setActivation([&activated](const QStringList&) { return activated = true; });

        QLocalSocket socket;
        socket.connectToServer(first.serverName());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(QByteArray(SingleInstance::requestLimit + 1024, '['));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);
        QVERIFY(!activated);
        QVERIFY(socket.readAll().isEmpty());
    }

    // The real program: a second start on the same settings ends at once with
    // exit code 0; a start on other settings is a program of its own.
    void programStartedTwice() {
        const QString program = buildDir() + QStringLiteral("/sablo");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        const auto environment = [this](const QString& config) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("HOME"), dir.path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(config));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder());
            return env;
        };
        // A start that hands over: it ends by itself, with exit code 0.
        const auto startAgain = [&](const QString& config) {
            QProcess again;
            again.setProcessEnvironment(environment(config));
            again.start(program, {QStringLiteral("--lang"), QStringLiteral("en")});
            QVERIFY(again.waitForFinished(20000));
            QCOMPARE(again.exitStatus(), QProcess::NormalExit);
            QCOMPARE(again.exitCode(), 0);
            QVERIFY(again.readAllStandardError().contains("its window is in front now"));
        };

        QProcess first;
        first.setProcessEnvironment(environment(QStringLiteral("config")));
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!socketsIn(folder()).isEmpty(), 20000);
        startAgain(QStringLiteral("config"));
        QCOMPARE(first.state(), QProcess::Running);

        QProcess elsewhere;
        elsewhere.setProcessEnvironment(environment(QStringLiteral("other-config")));
        elsewhere.start(program, {});
        QVERIFY(elsewhere.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(socketsIn(folder()).size(), 2, 20000);
        // Answered by the program on those settings, not the first.
        startAgain(QStringLiteral("other-config"));
        QCOMPARE(elsewhere.state(), QProcess::Running);

        for (QProcess* running : {&first, &elsewhere}) {
            running->terminate();
            QVERIFY(running->waitForFinished(20000));
            QCOMPARE(running->exitCode(), 0);
        }
        // Their sockets go with them.
        QTRY_VERIFY(socketsIn(folder()).isEmpty());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0)
        return holdAndWait(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
