// The session log's writer on real files in a temporary folder: order, day
// files, the form of an entry, removal of old days, and what a write error
// does to the operator (one notice) and to typing (nothing).

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/session_log_notice.h"
#include "providers/provider_fixture.h"
#include "screens/common/snack_bar.h"
#include "sessionlog/session_log.h"
#include "sessionlog/session_log_settings.h"
#include "sessionlog/session_logger.h"

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

const QDateTime kMorning(QDate(2026, 12, 16), QTime(9, 41, 7, 250));

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Waits for the writer, then takes what it told before it (a failure).
void settle(SessionLog& log) {
    log.settled().waitForFinished();
    QCoreApplication::processEvents();
}

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestSessionLog : public QObject {
    Q_OBJECT

private slots:
    void init() { SessionLogSettings::apply({true, SessionLogSettings::defaultKeepDays}); }
    void cleanup() { SessionLogSettings::apply({}); }

    void entriesGoInOrderToTheirDaysFile() {
        QTemporaryDir root;
        const QString folder = root.filePath(u"logs"_s);
        SessionLog log(folder);
        for (int i = 0; i < 500; ++i)
            log.write(kMorning.addMSecs(i), u"[1|agent] SEND 第%1条"_s.arg(i));
        log.write(kMorning.addDays(1), u"[1|agent] SEND tomorrow"_s);
        settle(log);

        // Made when the first entry came, one UTF-8 file a day.
        const QStringList today =
            readFile(log.filePath(kMorning.date())).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(today.size(), 500);
        for (int i = 0; i < 500; ++i)
            QVERIFY2(today.at(i).endsWith(u"SEND 第%1条"_s.arg(i)), qPrintable(today.at(i)));
        QCOMPARE(log.filePath(kMorning.date()), folder + u"/2026-12-16.log"_s);
        QVERIFY(readFile(folder + u"/2026-12-17.log"_s).endsWith(u"SEND tomorrow\n"_s));
    }

    void entryHasItsLocalTimeAndIndentedLines() {
        const QString text = SessionLog::format(kMorning, u"[1|a] OUTPUT L1\r\nL2\rL3"_s);
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 4); // three lines and the final line feed
        static const QRegularExpression stamp(
            u"^2026-12-16T09:41:07\\.250([+-]\\d{2}:\\d{2}|Z) \\[1\\|a\\] OUTPUT L1$"_s);
        QVERIFY2(stamp.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), u"    L2"_s);
        QCOMPARE(lines.at(2), u"    L3"_s);
        QCOMPARE(lines.at(3), QString());
        // The stamp is the local time with its offset from UTC.
        const QDateTime read =
            QDateTime::fromString(lines.at(0).section(u' ', 0, 0), Qt::ISODateWithMs);
        QCOMPARE(read, kMorning);
    }

    void nothingIsWrittenWhileOff() {
        QTemporaryDir root;
        SessionLogSettings::apply({false, 90});
        SessionLog log(root.path());
        log.write(kMorning, u"[1|a] SEND AV"_s);
        settle(log);
        QVERIFY(!QFile::exists(log.filePath(kMorning.date())));
    }

    void oldDaysAreRemoved() {
        QTemporaryDir root;
        const QDate today(2026, 12, 16);
        SessionLog log(root.path());
        const QStringList kept{log.filePath(today), log.filePath(today.addDays(-90)),
                               root.filePath(u"notes.log"_s), root.filePath(u"2026-13-45.log"_s),
                               root.filePath(u"2025-01-01.txt"_s)};
        const QStringList removed{log.filePath(today.addDays(-91)),
                                  log.filePath(today.addDays(-400))};
        for (const QString& path : kept + removed)
            QVERIFY(touch(path));
        log.removeExpired(90, today);
        settle(log);
        for (const QString& path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        for (const QString& path : removed)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
    }

    void restoreAppliesTheStoredChoiceAndRemovesOldDays() {
        QTemporaryDir root;
        SessionLogSettings::apply({});
        InMemoryPreferencesStore prefs;
        QCoro::waitFor(SessionLogSettings{true, 10}.save(prefs));
        SessionLog log(root.path());
        const QDate today = QDate::currentDate();
        QVERIFY(touch(log.filePath(today.addDays(-10))));
        QVERIFY(touch(log.filePath(today.addDays(-11))));
        log.restore(prefs);
        settle(log);
        QCOMPARE(SessionLogSettings::applied(), (SessionLogSettings{true, 10}));
        QVERIFY(QFile::exists(log.filePath(today.addDays(-10))));
        QVERIFY(!QFile::exists(log.filePath(today.addDays(-11))));
    }

    // A write error while the operator types and sends: one notice, typing
    // and answers go on, and once entries are written again a new error is
    // told again.
    void writeErrorIsToldOnceAndTypingGoesOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << u"read-only"_s;
        QTest::newRow("full disk") << u"full"_s;
        QTest::newRow("folder cannot be made") << u"blocked"_s;
    }

    void writeErrorIsToldOnceAndTypingGoesOn() {
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QString folder = root.filePath(u"logs"_s);
        const QString today =
            folder + u"/"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s;
        if (kind == u"read-only"_s) {
            if (geteuid() == 0)
                QSKIP("permissions do not bind root; the other rows fail the writes for root too");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else if (kind == u"full"_s) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(u"/dev/full"_s, today));
        } else {
            QVERIFY(touch(folder)); // a file where the folder would go
        }

        testsupport::TestGatewayServer server;
        auto model = makeProvider(server.baseUrl());
        QVERIFY(openSession(*model, server));
        server.reply("POST", apiPath("command"), json(R"({"success":true,"text":"OK"})"));
        SessionLog log(folder);
        SessionLogger logger(model.get(), &log, [] { return u"1"_s; });
        QWidget window;
        window.resize(600, 400);
        window.show();
        SessionLogNotice notice(&log, &window);
        QSignalSpy failures(&log, &SessionLog::writeFailed);

        for (int i = 0; i < 20; ++i) {
            model->insertAtCursor(u"DA%1"_s.arg(i));
            QCoro::waitFor(model->sendCommand());
        }
        model->insertAtCursor(u"typed on"_s);
        settle(log);

        QCOMPARE(failures.count(), 1);
        QVERIFY(!failures.first().at(0).toString().isEmpty());
        SnackBar* shown = SnackBar::current(&window);
        QVERIFY(shown);
        QCOMPARE(shown->text(), SessionLogNotice::text(failures.first().at(0).toString()));
        QCOMPARE(model->terminalContent().count(u"\nOK\n"_s), 20);
        QVERIFY(model->terminalContent().endsWith(u"> typed on"_s));

        // Room again: written again, and a later failure is told again, once.
        if (kind == u"read-only"_s)
            QVERIFY(QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        else if (kind == u"full"_s)
            QVERIFY(QFile::remove(today));
        else
            QVERIFY(QFile::remove(folder));
        model->insertAtCursor(u"X"_s);
        QCoro::waitFor(model->sendCommand());
        settle(log);
        QVERIFY(readFile(today).contains(u"SEND typed onX"_s));
        QCOMPARE(failures.count(), 1);
        const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
        QVERIFY(QFile::link(u"/dev/full"_s, log.filePath(tomorrow.date())));
        log.write(tomorrow, u"[1|a] SEND late"_s);
        log.write(tomorrow, u"[1|a] SEND later"_s);
        settle(log);
        QCOMPARE(failures.count(), 2);
    }

    // The disk stuck in a write (a pipe nobody reads): typing and answers go
    // on meanwhile, and the entries follow, in order, once it moves.
    void aStuckDiskDoesNotHoldTyping() {
        QTemporaryDir root;
        const QString today =
            root.filePath(QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s);
        QCOMPARE(mkfifo(QFile::encodeName(today).constData(), 0600), 0);
        testsupport::TestGatewayServer server;
        auto model = makeProvider(server.baseUrl());
        QVERIFY(openSession(*model, server));
        server.reply("POST", apiPath("command"), json(R"({"success":true,"text":"OK"})"));
        SessionLog log(root.path());
        SessionLogger logger(model.get(), &log, [] { return u"1"_s; });

        for (int i = 0; i < 10; ++i) {
            model->insertAtCursor(u"DA%1"_s.arg(i));
            QCoro::waitFor(model->sendCommand());
        }
        QCOMPARE(model->terminalContent().count(u"\nOK\n"_s), 10);

        // Now a reader: the writer's open returns and the entries come through.
        const int reader = ::open(QFile::encodeName(today).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QFuture<void> settled = log.settled();
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char buffer[4096];
                ssize_t n;
                while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                    received.append(buffer, n);
                return settled.isFinished() && received.count("OUTPUT OK") == 10;
            }(),
            10000);
        ::close(reader);
        const QString text = QString::fromUtf8(received);
        QVERIFY(text.indexOf(u"SEND DA0"_s) < text.indexOf(u"SEND DA9"_s));
    }
};

QTEST_MAIN(TestSessionLog)
#include "tst_session_log.moc"
