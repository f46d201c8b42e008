// How one entry stands in the session log's file: its time and labels, its
// further lines indented, runs of empty lines counted, and a long text cut
// at the cap with the rest counted.

#include <QRegularExpression>
#include <QTest>

#include "sessionlog/session_log_entry.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime kMorning(QDate(2026, 12, 16), QTime(9, 41, 7, 250));

SessionLogEntry output(const QString& text) {
    return SessionLogEntry(kMorning, u"1"_s, u"a"_s, u"OUTPUT"_s, text);
}

// The entry's lines after the first.
QStringList furtherLines(const SessionLogEntry& entry) {
    QStringList lines = entry.format().split(u'\n');
    lines.removeFirst();
    return lines;
}

} // namespace

class TestSessionLogEntry : public QObject {
    Q_OBJECT

private slots:
    void entryHasItsLocalTimeAndIndentedLines() {
        const QString text = output(u"L1\r\nL2\rL3"_s).format();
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

    void emptyLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("further");
        QTest::newRow("one empty line stays one")
            << u"A\n\nB"_s << QStringList{u"    "_s, u"    B"_s, QString()};
        QTest::newRow("a run is one line with its count")
            << u"A\n\n\n\nB"_s << QStringList{u"    [3 empty lines]"_s, u"    B"_s, QString()};
        QTest::newRow("CR LF, CR and LF alike")
            << u"A\r\n\r\n\r\n\rB"_s
            << QStringList{u"    [3 empty lines]"_s, u"    B"_s, QString()};
        QTest::newRow("a run at the end")
            << u"A\n\n\n"_s << QStringList{u"    [3 empty lines]"_s, QString()};
        QTest::newRow("two runs") << u"A\n\n\nB\n\n\n\n\nC"_s
                                  << QStringList{u"    [2 empty lines]"_s, u"    B"_s,
                                                 u"    [4 empty lines]"_s, u"    C"_s, QString()};
        QTest::newRow("a flood of line feeds")
            << QString(60000, u'\n') << QStringList{u"    [60000 empty lines]"_s, QString()};
    }

    void emptyLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, further);
        QCOMPARE(furtherLines(output(text)), further);
    }

    void longTextIsCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("kept");
        const qsizetype limit = SessionLogEntry::textLimit;
        QTest::newRow("at the limit") << QString(limit, u'x') << limit;
        QTest::newRow("one over") << QString(limit + 1, u'x') << limit;
        QTest::newRow("16 MiB") << QString(16 * 1024 * 1024, u'x') << limit;
        // The pair across the cut goes out whole with the rest.
        QTest::newRow("a pair across the cut")
            << QString(limit - 1, u'x') + u"\U0001F600yz"_s << limit - 1;
    }

    void longTextIsCut() {
        QFETCH(QString, text);
        QFETCH(qsizetype, kept);
        const SessionLogEntry entry = output(text);
        QCOMPARE(entry.text.size(), kept);
        QCOMPARE(entry.omitted, text.size() - kept);
        const QStringList lines = entry.format().split(u'\n');
        QVERIFY(lines.at(0).endsWith(u"OUTPUT "_s + text.left(kept)));
        if (kept == text.size())
            QCOMPARE(lines.size(), 2);
        else
            QCOMPARE(
                lines.mid(1),
                (QStringList{u"    [%1 more characters]"_s.arg(text.size() - kept), QString()}));
    }

    // Labels stay on the entry's first line, whatever they hold.
    void lineBreaksInLabelsAreEscaped() {
        const SessionLogEntry entry(kMorning, u"desk\n2"_s, u"ag\r\nent"_s, u"SEND"_s, u"AV"_s);
        QVERIFY2(entry.format().endsWith(u" [desk\\u000A2|ag\\u000D\\u000Aent] SEND AV\n"_s),
                 qPrintable(entry.format()));
        QCOMPARE(entry.format().count(u'\n'), 1);
    }
};

QTEST_MAIN(TestSessionLogEntry)
#include "tst_session_log_entry.moc"
