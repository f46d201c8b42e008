/*
 * Feeds sample terminal lines to highlightLineSpans() and hands the spans it returns to
 * AnswerRules, then compares both results with what each row expects. describe() flattens the
 * spans of a line into two strings, so a table row can state them as plain text. Ticket time
 * limits are judged against a clock, which init() pins before each row and cleanup() releases
 * after it. The last two tests call AnswerRules directly, one for the seat count and one with its
 * own date and time.
 */
#include <QTest>

#include "view/answer_rules.h"
#include "view/terminal_highlighter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A style without a case of its own comes out as "base". That word appears in a row when a run has
// the plain colour but still carries an action, as in "M0:base".
QString styleName(TerminalRunStyle style) {
    switch (style) {
    case TerminalRunStyle::HighlightedCode:
        return u"code"_s;
    case TerminalRunStyle::ActionCode:
        return u"action"_s;
    case TerminalRunStyle::StatusAlert:
        return u"alert"_s;
    case TerminalRunStyle::StatusGood:
        return u"good"_s;
    case TerminalRunStyle::Prompt:
        return u"prompt"_s;
    case TerminalRunStyle::Error:
        return u"error"_s;
    default:
        return u"base"_s;
    }
}

// The runs that are more than base text, as "text:style", and the entries a
// tap on each actionable one places with two seats.
std::pair<QString, QString> describe(const QString& line) {
    // Spans hold offsets into the line and no text, so the same line must be passed on to
    // entryFor().
    const RunSpans spans = terminal_highlighter::highlightLineSpans(line);
    QStringList runs;
    QStringList entries;
    QString joined;
    for (const RunSpan& span : spans) {
        const QString text = line.mid(span.start, span.length);
        // Collects the text of all spans, including the plain ones skipped below, so that a gap,
        // an overlap or a wrong order shows up in the check after the loop.
        joined += text;
        if (span.style != TerminalRunStyle::Base || span.action != TerminalRunAction::None)
            runs << text + u':' + styleName(span.style);
        if (span.action != TerminalRunAction::None)
            entries << AnswerRules::entryFor(line, span, 2);
    }
    // No row expects this sentence, so broken spans fail the comparison with a readable reason
    // instead of a confusing list of runs.
    if (joined != line)
        return {u"runs do not join to the line"_s, {}};
    return {runs.join(u' '), entries.join(u',')};
}

} // namespace

class TestAnswerRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row. At 17:00 on 5 January 2027 the limit 1800/05JAN is
    // one hour ahead, 2359/03JAN is past and 1200/18JAN is thirteen days away; the time limit rows
    // depend on this moment.
    void init() {
        AnswerRules::setClock([] { return QDateTime(QDate(2027, 1, 5), QTime(17, 0)); });
    }
    // Passing an empty function drops the fixed clock, so it doesn't outlive the row that used it.
    void cleanup() { AnswerRules::setClock({}); }

    // Lines as the simulator's answers show them, each with its runs and
    // what a tap on each code places.
    void answerLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("entries");

        // A class ending in 0 keeps the base colour but can still be tapped, so M0, H0 and K0 have
        // entries too. The leading 2 of the line becomes the 2 after SD.
        QTest::newRow("AV flight line")
            << u" 2  *FM1016  PEKSHA 0739 0901   359 0 B  E DS# Y9 BA M0 H0 K0 L3 Q7"_s
            << u"Y9:code BA:code M0:base H0:base K0:base L3:code Q7:code"_s
            << u"SD2Y2,SD2B2,SD2M2,SD2H2,SD2K2,SD2L2,SD2Q2"_s;
        // The flight number is read as 1 although a dash follows it.
        QTest::newRow("AV first line, codes before the mark are no classes")
            << u" 1-  CZ3249  PEKSHA 0639 0808   320 0 G  E DS! FA A0 CA"_s
            << u"FA:code A0:base CA:code"_s << u"SD1F2,SD1A2,SD1C2"_s;
        // QString() stands for nothing found: QCOMPARE takes a null and an empty string as equal,
        // so it matches an empty join.
        QTest::newRow("AV header")
            << u" 20DEC27(MON) PEK/SHA  PAGE 1/3"_s << QString() << QString();
        // Only whole words of two characters count. QY5 and K3X are passed over, and the K3 after
        // them is still found.
        QTest::newRow("code inside a word")
            << u" 6   CA1234  PEKSHA 0800 1000   320 0 M  E DS# Y9 QY5 K3X K3"_s
            << u"Y9:code K3:code"_s << u"SD6Y2,SD6K2"_s;
        // The mark alone is enough to colour Y9, but without a flight number at the start there is
        // no entry to place.
        QTest::newRow("explained mark, no flight line")
            << u"说明 DS# Y9"_s << u"Y9:code"_s << QString();

        // A locator may consist of digits only.
        QTest::newRow("end of transaction")
            << u"272783 -EOT SUCCESSFUL"_s << u"272783:action"_s << u"RT 272783"_s;
        QTest::newRow("record cancelled")
            << u"B8LXX8 -PNR CANCELLED"_s << u"B8LXX8:action"_s << u"RT B8LXX8"_s;
        QTest::newRow("record display head")
            << u"PNR MXR7QP"_s << u"MXR7QP:action"_s << u"RT MXR7QP"_s;
        QTest::newRow("changed record head")
            << u"PNR B8LXX8 CHANGED"_s << u"B8LXX8:action"_s << u"RT B8LXX8"_s;
        // NEW stands where a locator would but isn't taken for one.
        QTest::newRow("new record head") << u"PNR NEW"_s << QString() << QString();
        // Only the number at the start of the line can be tapped; the "2." further on stays plain
        // text.
        QTest::newRow("names") << u" 1.ZHANG/SAN 2.LI/SI"_s << u"1.:action"_s << u"XE 1"_s;
        QTest::newRow("sold segment") << u" 3.  CZ3249 Y   MO20DEC  PEKSHA DK2   0639 0808  E"_s
                                      << u"3.:action"_s << u"XE 3"_s;
        // One line can hold several marked runs. HK1 is coloured but has no action, so the element
        // number alone adds an entry.
        QTest::newRow("confirmed segment")
            << u" 2.  MU7034 Y   WE06JAN  PEKSHA HK1   0700 0831          E"_s
            << u"2.:action HK1:good"_s << u"XE 2"_s;
        QTest::newRow("cancelled by the airline")
            << u" 2.  3U1406 Y   TH07JAN  PEKCAN HX1   0652 0937          E"_s
            << u"2.:action HX1:alert"_s << u"XE 2"_s;
        QTest::newRow("waitlisted") << u" 3.  CZ3249 Y   MO20DEC  PEKSHA HL1   0639 0808  E"_s
                                    << u"3.:action HL1:alert"_s << u"XE 3"_s;
        QTest::newRow("unable") << u" 1.  ZH9999 Y   MO20DEC  PEKCTU UC1   0900 1130  E"_s
                                << u"1.:action UC1:alert"_s << u"XE 1"_s;
        // TK1 gets no colour of its own, unlike HK1, HX1, HL1 and UC1 in the rows above.
        QTest::newRow("schedule change confirmed")
            << u" 3.  CA6970 Y   TH07JAN  PEKCAN TK1   1004 1251          E"_s << u"3.:action"_s
            << u"XE 3"_s;
        // Both digits go into the entry, and the number needs no blank before it.
        QTest::newRow("two-digit element")
            << u"12.RMK 旅客要求靠窗"_s << u"12.:action"_s << u"XE 12"_s;
        // The coloured run stops after the date; the office behind it stays plain.
        QTest::newRow("time limit within two hours")
            << u" 5.TKTL/1800/05JAN/PEK001"_s << u"5.:action TKTL/1800/05JAN:alert"_s << u"XE 5"_s;
        QTest::newRow("time limit past")
            << u" 4.TKTL/2359/03JAN/PEK001"_s << u"4.:action TKTL/2359/03JAN:alert"_s << u"XE 4"_s;
        QTest::newRow("time limit days ahead")
            << u" 5.TKTL/1200/18JAN/PEK001"_s << u"5.:action"_s << u"XE 5"_s;

        // Lines that must not become actionable.
        QTest::newRow("prompt line") << u"> RT B8LXX8"_s << u"> RT B8LXX8:prompt"_s << QString();
        QTest::newRow("prompt with a sell") << u"> SD1Y2"_s << u"> SD1Y2:prompt"_s << QString();
        // The error style takes the whole line, so the locator in it gets no action.
        QTest::newRow("error line") << u"ERROR: Command failed: PNR B8LXX8"_s
                                    << u"ERROR: Command failed: PNR B8LXX8:error"_s << QString();
        QTest::newRow("locator inside a word") << u"XPNR B8LXX8"_s << QString() << QString();
        // A word that is too long is refused as a whole and not cut to its first six characters.
        QTest::newRow("seven characters") << u"PNR B8LXX8X"_s << QString() << QString();
        QTest::newRow("end with a longer word")
            << u"CAB8LXX8 -EOT SUCCESSFUL"_s << QString() << QString();
        // Status codes are coloured on segment lines only, so ordinary prose with HK1 or UC in it
        // stays plain.
        QTest::newRow("status without a flight")
            << u"HK1 CONFIRMED, UC TODAY"_s << QString() << QString();
        QTest::newRow("status inside a word")
            << u" 2.  MU7034 Y   WE06JAN  PEKSHA XHK1  0700 0831  E"_s << u"2.:action"_s
            << u"XE 2"_s;
        // The digit right after the dot keeps "3." from being read as an element number.
        QTest::newRow("a decimal at the start") << u" 3.5 KG BAGGAGE"_s << QString() << QString();
        QTest::newRow("queue count")
            << u" Q1     2  TKTL WITHIN 24 HOURS"_s << QString() << QString();
        QTest::newRow("fare line")
            << u" 01 CZ3249 Y   PEKSHA Y           1100.00"_s << QString() << QString();
    }

    void answerLines() {
        QFETCH(QString, line);
        QFETCH(QString, runs);
        QFETCH(QString, entries);
        const auto [foundRuns, foundEntries] = describe(line);
        QCOMPARE(foundRuns, runs);
        QCOMPARE(foundEntries, entries);
    }

    // The seat count is held between 1 and 9: 0 becomes 1 and 12 becomes 9. The 3 in L3 sets no
    // limit, as nine seats still give SD2L9.
    void seatsAreClampedAndNamed_data() {
        QTest::addColumn<int>("seats");
        QTest::addColumn<QString>("entry");
        QTest::newRow("one") << 1 << u"SD2L1"_s;
        QTest::newRow("nine") << 9 << u"SD2L9"_s;
        QTest::newRow("below") << 0 << u"SD2L1"_s;
        QTest::newRow("above") << 12 << u"SD2L9"_s;
    }

    void seatsAreClampedAndNamed() {
        QFETCH(int, seats);
        QFETCH(QString, entry);
        const QString line = u" 2  *FM1016  PEKSHA 0739 0901   359 0 B  E DS# L3"_s;
        const RunSpans spans = terminal_highlighter::highlightLineSpans(line);
        // L3 is the only class after the mark, so the first Sell span is the one wanted. The
        // iterator must be checked against end() before it is used.
        const auto code = std::find_if(spans.begin(), spans.end(), [](const RunSpan& s) {
            return s.action == TerminalRunAction::Sell;
        });
        QVERIFY(code != spans.end());
        QCOMPARE(AnswerRules::entryFor(line, *code, seats), entry);
        // The 3 in this name comes from L3 in the line. It is the same for each row, whatever seat
        // count is passed in.
        QCOMPARE(AnswerRules::actionName(line, *code, seats), u"舱位 L，3 座，订座"_s);
    }

    // "02JAN" read on the last day of the year is two days ahead, not past.
    void timeLimitNearTheTurnOfTheYear() {
        // Counted from 23:00 on 31 December, 1200/02JAN is 37 hours ahead and not near, while
        // 0030/01JAN is an hour and a half ahead and near. 1200/31DEC is eleven hours past, which
        // counts as near too. 9999 is no time of day and gives false.
        const QDateTime now(QDate(2026, 12, 31), QTime(23, 0));
        QVERIFY(!AnswerRules::ticketLimitIsNear(u"1200", u"02JAN", now));
        QVERIFY(AnswerRules::ticketLimitIsNear(u"0030", u"01JAN", now));
        QVERIFY(AnswerRules::ticketLimitIsNear(u"1200", u"31DEC", now));
        QVERIFY(!AnswerRules::ticketLimitIsNear(u"9999", u"31DEC", now));
    }
};

// These tests need no window or font, so a core application is enough. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAnswerRules)
#include "tst_answer_rules.moc"
