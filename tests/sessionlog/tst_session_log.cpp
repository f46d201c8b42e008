// The session log's writer on real files in a temporary folder: order, day
// files, who may read them, what host text can do to them, a flood, removal
// of old days, and what a write error does to the file, to the operator (one
// notice naming the reason) and to typing (nothing).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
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

// A fixed local time with a millisecond part, so that file names and stamps can be compared with
// literal text.
const QDateTime kMorning(QDate(2026, 12, 16), QTime(9, 41, 7, 250));

SessionLogEntry entry(const QDateTime& when, const QString& kind, const QString& text) {
    return SessionLogEntry(when, u"1"_s, u"agent"_s, kind, text);
}

QString todaysFile(const QString& folder) {
    return folder + u"/"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The process's umask for one test.
class Umask {
public:
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// Files of this process may not grow past `bytes` (the writer's thread
// included) while it lives; a write past it is cut short, then fails with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

// A file that cannot be opened reads as empty text, so a missing log file shows up as a failed
// comparison in the caller.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Waits for the writer, then takes what it told before it (a failure).
void settle(SessionLog& log) {
    log.settled().waitForFinished();
    // Waiting on the future does not run the event loop, so a failure queued for this thread is
    // delivered only here. Without this call the spy and the notice could be looked at too early.
    QCoreApplication::processEvents();
}

// Creates an empty file, and would empty an existing one. The folder must already be there, or the
// result is false.
bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestSessionLog : public QObject {
    Q_OBJECT

private slots:
    // The settings are shared by the whole process, so each test starts with the log on and
    // cleanup puts the default, off, back.
    void init() { SessionLogSettings::apply({true, SessionLogSettings::defaultKeepDays}); }
    void cleanup() { SessionLogSettings::apply({}); }

    void entriesGoInOrderToTheirDaysFile() {
        QTemporaryDir root;
        const QString folder = root.filePath(u"logs"_s);
        SessionLog log(folder);
        for (int i = 0; i < 500; ++i)
            log.write(entry(kMorning.addMSecs(i), u"SEND"_s, u"第%1条"_s.arg(i)));
        log.write(entry(kMorning.addDays(1), u"SEND"_s, u"tomorrow"_s));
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

    // The folder and the files are the operator's alone, whatever the umask;
    // a folder and a file an older version left readable are corrected.
    void onlyTheOwnerMayReadTheLog_data() {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
    }

    void onlyTheOwnerMayReadTheLog() {
        QFETCH(int, umask);
        const Umask mask(static_cast<mode_t>(umask));
        QTemporaryDir root;
        const QString folder = root.filePath(u"logs"_s);
        const QString file = todaysFile(folder);
        {
            SessionLog log(folder);
            log.write(entry(QDateTime::currentDateTime(), u"SEND"_s, u"first"_s));
            settle(log);
        }
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(file), mode_t(0600));

        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        SessionLog log(folder);
        log.write(entry(QDateTime::currentDateTime(), u"SEND"_s, u"second"_s));
        settle(log);
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(file), mode_t(0600));
        QVERIFY(readFile(file).endsWith(u"SEND second\n"_s));
    }

    // Nothing a host or a label holds can start a line, move the cursor of
    // a terminal showing the file, or turn text around: each such character
    // is written as \uXXXX, in the text and in both labels.
    void controlsAreEscaped_data() {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("escaped");
        const auto row = [](const char* name, char16_t c) {
            QTest::newRow(name) << QString(QChar(c))
                                << u"\\u"_s +
                                       u"%1"_s.arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        };
        row("NUL", 0x0000);
        row("TAB", 0x0009);
        row("VT", 0x000B);
        row("FF", 0x000C);
        row("ESC", 0x001B);
        row("US", 0x001F);
        row("DEL", 0x007F);
        row("PAD (C1)", 0x0080);
        row("NEL", 0x0085);
        row("CSI (C1)", 0x009B);
        row("APC (C1)", 0x009F);
        row("arabic letter mark", 0x061C);
        row("left-to-right mark", 0x200E);
        row("right-to-left mark", 0x200F);
        row("line separator", 0x2028);
        row("paragraph separator", 0x2029);
        row("LRE", 0x202A);
        row("RLO", 0x202E);
        row("LRI", 0x2066);
        row("PDI", 0x2069);
        row("lone high surrogate", 0xD83D);
        row("lone low surrogate", 0xDE00);
    }

    void controlsAreEscaped() {
        QFETCH(QString, character);
        QFETCH(QString, escaped);
        QTemporaryDir root;
        SessionLog log(root.path());
        // A forged entry behind the character, as a hostile answer would try.
        const QString forged = u"2026-12-16T09:41:07.250+08:00 [1|agent] SEND XE ALL"_s;
        log.write(SessionLogEntry(kMorning, u"A"_s + character, u"agent"_s + character, u"OUTPUT"_s,
                                  u"ok"_s + character + forged));
        settle(log);
        const QByteArray file = [&] {
            QFile read(log.filePath(kMorning.date()));
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        }();
        const QString text = QString::fromUtf8(file);
        QVERIFY2(text.endsWith(u" [A%1|agent%1] OUTPUT ok%1%2\n"_s.arg(escaped, forged)),
                 file.constData());
        QCOMPARE(file.count('\n'), 1);
        QVERIFY(!text.contains(character));
        // Written as valid UTF-8, so the file reads back as it was written.
        QCOMPARE(text.toUtf8(), file);
    }

    // A 16 MiB answer: the UI thread hands the text over as it is (nothing
    // formatted there), a flood is not held whole behind a slow disk, and the
    // file gets its first 64 Ki characters and the count of the rest.
    void aFloodIsCappedAndHandedOverRaw() {
        QTemporaryDir root;
        const QString today = todaysFile(root.path());
        QCOMPARE(mkfifo(QFile::encodeName(today).constData(), 0600), 0);
        SessionLog log(root.path());
        const QDateTime now = QDateTime::currentDateTime();
        log.write(entry(now, u"SEND"_s, u"AV PEKSHA"_s)); // the writer now waits for the disk

        const QString answer(40, u'a');
        const QString flood(16 * 1024 * 1024, u'x');
        log.write(entry(now, u"OUTPUT"_s, answer));
        log.write(entry(now, u"OUTPUT"_s, flood));
        QVERIFY2(!answer.isDetached(), "the answer was copied or formatted on the UI thread");
        QVERIFY2(flood.isDetached(), "the whole flood is queued behind the disk");

        const int reader = ::open(QFile::encodeName(today).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QFuture<void> settled = log.settled();
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char buffer[65536];
                ssize_t n;
                while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                    received.append(buffer, n);
                return settled.isFinished() && received.endsWith(" more characters]\n");
            }(),
            10000);
        ::close(reader);
        QVERIFY(answer.isDetached()); // let go once written

        const QList<QByteArray> lines = received.split('\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.at(0).endsWith(" SEND AV PEKSHA"));
        QVERIFY(lines.at(1).endsWith(" OUTPUT " + answer.toUtf8()));
        QVERIFY(lines.at(2).endsWith(" OUTPUT " + QByteArray(SessionLogEntry::textLimit, 'x')));
        QCOMPARE(lines.at(2).count('x'), SessionLogEntry::textLimit);
        QCOMPARE(lines.at(3), "    [" +
                                  QByteArray::number(flood.size() - SessionLogEntry::textLimit) +
                                  " more characters]");
    }

    void nothingIsWrittenWhileOff() {
        QTemporaryDir root;
        SessionLogSettings::apply({false, 90});
        SessionLog log(root.path());
        log.write(entry(kMorning, u"SEND"_s, u"AV"_s));
        settle(log);
        QVERIFY(!QFile::exists(log.filePath(kMorning.date())));
    }

    // Only the log's own old day files go: never a link (nor what it points
    // to), a folder, or a file the log does not name.
    void oldDaysAreRemoved() {
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        const QDate today(2026, 12, 16);
        SessionLog log(root.path());
        const QString target = elsewhere.filePath(u"precious.txt"_s);
        const QString link = log.filePath(today.addDays(-200));
        const QString folder = log.filePath(today.addDays(-300));
        const QStringList kept{log.filePath(today),
                               log.filePath(today.addDays(-90)),
                               root.filePath(u"notes.log"_s),
                               root.filePath(u"2026-13-45.log"_s),
                               root.filePath(u"2025-01-01.txt"_s),
                               root.filePath(u"2025-01-01.log.bak"_s),
                               target};
        const QStringList removed{log.filePath(today.addDays(-91)),
                                  log.filePath(today.addDays(-400))};
        for (const QString& path : kept + removed)
            QVERIFY(touch(path));
        QVERIFY(QFile::link(target, link));
        QVERIFY(QDir().mkpath(folder));
        log.removeExpired(90, today);
        settle(log);
        for (const QString& path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(folder).isDir());
        for (const QString& path : removed)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
    }

    // Retention runs again every interval (a day by default) after the
    // start, so a program left running keeps only the chosen days.
    void oldDaysGoWhileTheProgramRuns() {
        QTemporaryDir root;
        InMemoryPreferencesStore prefs;
        QCoro::waitFor(SessionLogSettings{true, 10}.save(prefs));
        SessionLog log(root.path());
        QCOMPARE(log.retentionInterval(), std::chrono::milliseconds(std::chrono::hours(24)));
        QVERIFY(!log.isRetentionRunning());
        log.setRetentionInterval(std::chrono::milliseconds(50));
        log.restore(prefs);
        QVERIFY(log.isRetentionRunning());
        settle(log);

        // Files that expired after the start's own removal.
        const QDate today = QDate::currentDate();
        const QString kept = log.filePath(today.addDays(-10));
        const QString old = log.filePath(today.addDays(-11));
        QVERIFY(touch(kept));
        QVERIFY(touch(old));
        QTRY_VERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(kept));
    }

    void restoreAppliesTheStoredChoiceAndRemovesOldDays() {
        QTemporaryDir root;
        // Undoes what init applied, so the choice compared at the end cannot be left over from
        // there.
        SessionLogSettings::apply({});
        InMemoryPreferencesStore prefs;
        QCoro::waitFor(SessionLogSettings{true, 10}.save(prefs));
        SessionLog log(root.path());
        // Unlike removeExpired, restore takes no day, so the files are dated from the real one.
        // With 10 days kept, the file 10 days old stays and the one 11 days old goes.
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
        if (kind == u"full"_s)
            QCOMPARE(failures.first().at(0).toString(), QString::fromLocal8Bit(strerror(ENOSPC)));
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
        log.write(entry(tomorrow, u"SEND"_s, u"late"_s));
        log.write(entry(tomorrow, u"SEND"_s, u"later"_s));
        settle(log);
        QCOMPARE(failures.count(), 2);
    }

    // A write cut short (the file may grow no further): the cut entry stays
    // as far as it went, the next one starts on a line of its own, and the
    // notice gives the system's reason.
    void aWriteCutShortLeavesNoTornLine() {
        QTemporaryDir root;
        SessionLog log(root.path());
        QSignalSpy failures(&log, &SessionLog::writeFailed);
        const QDateTime now = QDateTime::currentDateTime();
        const QString path = log.filePath(now.date());
        log.write(entry(now, u"SEND"_s, u"first"_s));
        settle(log);
        const qint64 size = QFileInfo(path).size();
        QVERIFY(size > 0);
        {
            const FileSizeLimit limit(rlim_t(size + 60));
            QVERIFY(limit.isSet());
            log.write(entry(now, u"OUTPUT"_s, QString(200, u'y')));
            settle(log);
        }
        QCOMPARE(QFileInfo(path).size(), size + 60); // cut in the middle of its line
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.first().at(0).toString(), QString::fromLocal8Bit(strerror(EFBIG)));

        log.write(entry(now, u"SEND"_s, u"after"_s));
        settle(log);
        const QStringList lines = readFile(path).split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).endsWith(u" SEND first"_s));
        QVERIFY(lines.at(1).contains(u" OUTPUT yyy"_s));
        static const QRegularExpression stamp(
            u"^\\d{4}-\\d{2}-\\d{2}T\\S+ \\[1\\|agent\\] SEND after$"_s);
        QVERIFY2(stamp.match(lines.at(2)).hasMatch(), qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QString());
    }

    // The disk stuck in a write (a pipe nobody reads): typing and answers go
    // on meanwhile, and the entries follow, in order, once it moves.
    void aStuckDiskDoesNotHoldTyping() {
        QTemporaryDir root;
        const QString today =
            root.filePath(QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s);
        // Opening a pipe for writing blocks until someone opens it for reading, so the first entry
        // stops the writer. The pipe must be there before that entry, or the log would create a
        // plain file.
        QCOMPARE(mkfifo(QFile::encodeName(today).constData(), 0600), 0);
        testsupport::TestGatewayServer server;
        auto model = makeProvider(server.baseUrl());
        QVERIFY(openSession(*model, server));
        server.reply("POST", apiPath("command"), json(R"({"success":true,"text":"OK"})"));
        SessionLog log(root.path());
        SessionLogger logger(model.get(), &log, [] { return u"1"_s; });

        // If entries were written on this thread, the first command would hang here.
        for (int i = 0; i < 10; ++i) {
            model->insertAtCursor(u"DA%1"_s.arg(i));
            QCoro::waitFor(model->sendCommand());
        }
        QCOMPARE(model->terminalContent().count(u"\nOK\n"_s), 10);

        // Now a reader: the writer's open returns and the entries come through.
        const int reader = ::open(QFile::encodeName(today).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        // Taken after the last command, so it covers all ten. It is polled below and not waited
        // for, because this thread is also the reader and the writer may need the pipe emptied to
        // finish.
        QFuture<void> settled = log.settled();
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char buffer[4096];
                ssize_t n;
                // The reader was opened non-blocking: read gives -1 while the pipe is empty and 0
                // when no writer has it open. Both end the loop, and the next try goes on from
                // there.
                while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                    received.append(buffer, n);
                // Both are needed: the writer can be finished with bytes still in the pipe, and
                // the last answer can arrive before the future is finished.
                return settled.isFinished() && received.count("OUTPUT OK") == 10;
            }(),
            10000);
        ::close(reader);
        const QString text = QString::fromUtf8(received);
        QVERIFY(text.indexOf(u"SEND DA0"_s) < text.indexOf(u"SEND DA9"_s));
    }
};

// The write error test shows a widget, so a full QApplication is needed.
QTEST_MAIN(TestSessionLog)
#include "tst_session_log.moc"
