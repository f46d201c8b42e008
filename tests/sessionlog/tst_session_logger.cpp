// What a session against a local gateway leaves in the session log, and
// what it never does: passwords, the API key, the screen text sent with an
// assistant request, the session id (which would run commands in it).

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "providers/provider_fixture.h"
#include "sessionlog/session_log.h"
#include "sessionlog/session_log_settings.h"
#include "sessionlog/session_logger.h"

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

// Distinct marker texts, so finding one of them in the log can only mean that this very value was
// written.
const QString kPassword = u"pw-SECRET-1"_s;
const QString kApiKey = u"sk-SECRET-KEY"_s;
const QString kScreenOnly = u"SCREEN-ONLY-TEXT"_s;
const QString kSessionId = u"4f9c2a7e-b841-4c0d-9e21-5d0c7a1b3f66"_s;

// An AV answer line longer than the screen's 80 columns.
QString avLine() {
    // One digit is added per turn, so the line is exactly 100 characters and the digit at position
    // i is i % 10. The log should then break it into 80 and 20 characters, both parts starting at
    // 0.
    QString line;
    for (int i = 0; line.size() < 100; ++i)
        line += QString::number(i % 10);
    return line.left(100);
}

// A file that cannot be opened reads as empty, which nothingWhileTheLogIsOff relies on when no log
// file was made.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Picks the answer by the request's "cmd": the long line for AV, a refusal for XX, and DA-ANSWER
// for the rest, which includes the DA the assistant asks for.
testsupport::ScriptedReply commandAnswer(const testsupport::RecordedRequest& request) {
    const QString command = field(jsonBody(request), "cmd");
    if (command.startsWith(u"AV"_s))
        return json(R"({"success":true,"text":")" + avLine().toUtf8() + R"("})");
    if (command == u"XX"_s)
        return json(R"({"success":false,"message":"NO SEATS"})");
    return json(R"({"success":true,"text":"DA-ANSWER"})");
}

} // namespace

// One logged session is run up front and the tests only read what it left in the two fields below.
// nothingWhileTheLogIsOff runs a second session that overwrites both, so it has to stay the last
// test: Qt Test runs the slots in the order they are declared.
class TestSessionLogger : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_log;         // the day's file after the session
    QByteArray m_chatBody; // what the assistant was sent

    // Connects, sends a command and a refused one, asks the assistant (whose
    // command runs), and disconnects, all logged to `folder`.
    void runSession(const QString& folder) {
        testsupport::TestGatewayServer server;
        auto model = makeProvider(server.baseUrl());
        model->setConnectionParams(u"127.0.0.1"_s, 9000, u"agent7"_s, kPassword, false);
        server.reply("POST", apiPath("connect"),
                     json(R"({"success":true,"session_id":")" + kSessionId.toUtf8() + R"("})"));
        server.reply("GET", apiPath("ad"), json(R"({"content":"WELCOME DESK"})"));
        server.handle("POST", apiPath("command"), commandAnswer);
        server.reply("POST", apiPath("chat"),
                     json(R"({"type":"commands","commands":["DA"],"explanation":"查看"})"));
        server.reply("POST", apiPath("disconnect"), json(R"({"success":true})"));

        SessionLog log(folder);
        // Made before the connect, so the CONNECT entry and the banner are caught too. Declared
        // after the model and the log, it is destroyed before either of them.
        SessionLogger logger(model.get(), &log, [] { return u"A1"_s; });
        QVERIFY(QCoro::waitFor(model->connect()));
        model->insertAtCursor(u"AV PEKSHA"_s);
        QCoro::waitFor(model->sendCommand());
        model->insertAtCursor(u"XX"_s);
        QCoro::waitFor(model->sendCommand());

        model->setLlmConfig(LlmConfig(u"https://llm.example/v1"_s, kApiKey, u"m1"_s));
        // Has to come before the chat message, whose request carries the screen as it stands at
        // that moment.
        model->insertAtCursor(kScreenOnly); // on the screen, never sent as a command
        QCoro::waitFor(model->sendChatMessage(u"查 PEK"_s));
        QCoro::waitFor(model->disconnect());
        // Entries are written in the background, so the file is complete only once the log has
        // settled.
        log.settled().waitForFinished();

        const auto chat = requestsTo(server, "chat");
        QCOMPARE(chat.size(), 1);
        m_chatBody = chat.first().body;
        m_log = readFile(log.filePath(QDate::currentDate()));
    }

    // The entries' first lines, without their time stamps.
    QStringList entries() const {
        QStringList found;
        for (const QString& line : m_log.split(u'\n', Qt::SkipEmptyParts)) {
            // An indented line continues the entry above it. The others start with a time stamp,
            // which ends at the first space: "<stamp> [A1|...] SEND DA" becomes "[A1|...] SEND
            // DA".
            if (!line.startsWith(u' '))
                found.append(line.section(u' ', 1));
        }
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        // Applied before the session runs, as nothing is written while the setting is off.
        SessionLogSettings::apply({true, SessionLogSettings::defaultKeepDays});
        runSession(m_root.filePath(u"logs"_s));
        // Also catches a check that failed inside runSession, which returns early from there and
        // leaves the log text empty.
        QVERIFY2(!m_log.isEmpty(), "nothing was written");
    }
    void cleanupTestCase() { SessionLogSettings::apply({}); }

    void whatIsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("written");
        const QString who = u"[A1|agent7@127.0.0.1] "_s;
        const QString av = avLine();
        // The tag is the id's first eight characters and an ellipsis. The line feed in the
        // expected text shows that nothing more follows it.
        QTest::newRow("connect") << who + u"CONNECT 127.0.0.1:9000 session 4f9c2a7e…\n"_s << true;
        QTest::newRow("banner") << who + u"OUTPUT WELCOME DESK"_s << true;
        QTest::newRow("command sent") << who + u"SEND AV PEKSHA"_s << true;
        QTest::newRow("answer as on the screen, wrapped at 80")
            << who + u"OUTPUT "_s + av.left(80) + u"\n    "_s + av.mid(80) + u"\n"_s << true;
        QTest::newRow("refused command") << who + u"OUTPUT ERROR: NO SEATS"_s << true;
        QTest::newRow("assistant request") << who + u"AI-REQUEST 查 PEK"_s << true;
        QTest::newRow("assistant reply with its commands")
            << who + u"AI-REPLY [AI] 查看\n    > DA\n"_s << true;
        QTest::newRow("assistant's command sent") << who + u"SEND DA"_s << true;
        QTest::newRow("its answer") << who + u"OUTPUT DA-ANSWER"_s << true;
        QTest::newRow("disconnect") << who + u"DISCONNECT session 4f9c2a7e…\n"_s << true;
        QTest::newRow("terminal password") << kPassword << false;
        QTest::newRow("API key") << kApiKey << false;
        QTest::newRow("screen text sent with the request") << kScreenOnly << false;
        QTest::newRow("whole session id") << kSessionId << false;
        // Nine characters, one more than the tag shows, so even a slightly longer cut of the id
        // fails here.
        QTest::newRow("more of the session id than its tag") << kSessionId.left(9) << false;
    }

    void whatIsWritten() {
        QFETCH(QString, text);
        QFETCH(bool, written);
        // One comparison serves both kinds of row: a text that must be there and one that must
        // not.
        QVERIFY2(m_log.contains(text) == written, qPrintable(m_log));
    }

    // The secrets, the screen text and the session id did go out: their
    // absence from the log is the logger's doing.
    void theAbsentTextsWereSent() {
        QVERIFY(m_chatBody.contains(kApiKey.toUtf8()));
        QVERIFY(m_chatBody.contains(kScreenOnly.toUtf8()));
        QVERIFY(m_chatBody.contains(kSessionId.toUtf8()));
    }

    void entriesComeInTheOrderOfEvents() {
        QStringList kinds;
        // With the stamp gone, field 0 is the label, which has no space in this session, and field
        // 1 is the kind.
        for (const QString& entry : entries())
            kinds.append(entry.section(u' ', 1, 1));
        QCOMPARE(kinds, (QStringList{u"CONNECT"_s, u"OUTPUT"_s, u"SEND"_s, u"OUTPUT"_s, u"SEND"_s,
                                     u"OUTPUT"_s, u"AI-REQUEST"_s, u"AI-REPLY"_s, u"SEND"_s,
                                     u"OUTPUT"_s, u"DISCONNECT"_s}));
    }

    void everyEntryHasItsLocalTime() {
        static const QRegularExpression stamp(
            u"^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}(?:[+-]\\d{2}:\\d{2}|Z)) "_s);
        int count = 0;
        for (const QString& line : m_log.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u' '))
                continue;
            const QRegularExpressionMatch match = stamp.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const QDateTime when = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
            // Compares instants, so local time written with a wrong offset would show up. A
            // correct stamp in UTC would pass, hence the separate check of the offset below.
            QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 3600);
            QCOMPARE(when.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
            ++count;
        }
        // The same 11 entries as in the order test. Without the count, an empty log would pass the
        // loop unchecked.
        QCOMPARE(count, 11);
    }

    void nothingWhileTheLogIsOff() {
        QTemporaryDir root;
        SessionLogSettings::apply({});
        const QString folder = root.filePath(u"off"_s);
        runSession(folder);
        // Turned on again before the checks, because a failing check leaves the function at once.
        SessionLogSettings::apply({true, SessionLogSettings::defaultKeepDays});
        QVERIFY(m_log.isEmpty());
        // The folder was never created by the test, so its absence shows that the log made nothing
        // at all, not even an empty folder.
        QVERIFY(!QFile::exists(folder));
    }
};

QTEST_MAIN(TestSessionLogger)
#include "tst_session_logger.moc"
