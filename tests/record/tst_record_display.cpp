/*
 * Checks how gateway answers in plain text become booking record models, and what is then done
 * with those models. The table tests pair a text with an expected value: a whole record put
 * together by Builder, a locator, or a yes or no. Each row of a _data slot runs once through the
 * slot of the same name, which fetches the columns and calls RecordDisplay or the model. The last
 * test goes a step further: it parses a display and then changes the parsed record in place. No
 * state is shared between tests, since every slot builds its own inputs.
 */
#include <QTest>

#include "record/record_display.h"

// The displays below are the gateway simulator's answers, captured from a run
// (CRLF as it sends them); a few are changed by hand where a case says so.

Q_DECLARE_METATYPE(BookingRecordModel)
Q_DECLARE_METATYPE(std::optional<BookingRecordModel>)

namespace {

using Kind = RecordElementKind;
using Header = BookingRecordModel::Header;

// Builds the expected segment from short literals. The route is six letters cut in the middle, so
// "PEKSHA" gives "PEK" and "SHA", and the booking class is fixed to Y. A row with another class
// would need a new parameter here.
RecordSegment segment(int number, const char* flight, const char* weekday, const char* day,
                      const char* route, const char* status, int seats, const char* departs,
                      const char* arrives, bool nextDay = false) {
    const QString r = QString::fromLatin1(route);
    // Aggregate initialisation fills the fields by position, so this list must stay in the
    // declaration order of RecordSegment. Several neighbours are all strings, and swapping two of
    // them would still compile.
    return {number,
            QString::fromLatin1(flight),
            QStringLiteral("Y"),
            QString::fromLatin1(weekday),
            QString::fromLatin1(day),
            r.left(3),
            r.mid(3),
            QString::fromLatin1(status),
            seats,
            QString::fromLatin1(departs),
            QString::fromLatin1(arrives),
            nextDay};
}

// A record from its header and elements; names, segments and the time limit
// are read back from the elements' texts by the same rules a reader applies.
struct Builder {
    BookingRecordModel record;

    Builder(Header header, const char* locator = "") {
        record.header = header;
        record.locator = QString::fromLatin1(locator);
    }
    // Records the name twice: the passenger gets the bare name and the child flag, while the
    // element keeps the text as displayed. name(1, "WANG/MING", true) yields passenger "WANG/MING"
    // and element text "WANG/MING CHD".
    Builder& name(int number, const char* name, bool child = false) {
        record.passengers.append({number, QString::fromLatin1(name), child});
        record.elements.append(
            {number, Kind::Name, QString::fromLatin1(name) + (child ? " CHD" : "")});
        return *this;
    }
    // The element takes its number from the segment, so the two lists cannot disagree on it. The
    // text is passed separately because the display's inner spacing cannot be rebuilt from the
    // segment's fields.
    Builder& seg(const RecordSegment& s, const char* text) {
        record.segments.append(s);
        record.elements.append({s.number, Kind::Segment, QString::fromLatin1(text)});
        return *this;
    }
    // Sets the parsed limit and its element together, both with office PEK001. limit(5, "1200",
    // "18DEC") gives element 5 the text "TKTL/1200/18DEC/PEK001".
    Builder& limit(int number, const char* time, const char* day) {
        record.timeLimit = RecordTimeLimit{number, QString::fromLatin1(time),
                                           QString::fromLatin1(day), QStringLiteral("PEK001")};
        record.elements.append(
            {number, Kind::TimeLimit, QStringLiteral("TKTL/%1/%2/PEK001").arg(time, day)});
        return *this;
    }
    // Appends to the element list and nothing else, so it suits kinds such as contact, remark,
    // fare or office. A name, segment or time limit added this way would leave its own field in
    // the record unfilled.
    Builder& add(int number, Kind kind, const QString& text) {
        record.elements.append({number, kind, text});
        return *this;
    }
    // Lets a finished chain of calls turn into the column's type. The rows still spell out the
    // optional, because the test table's << deduces its type from the argument and would otherwise
    // see a Builder where the column was declared as an optional.
    operator std::optional<BookingRecordModel>() const { return record; }
};

// The text an element is expected to hold: the number, its dot and the blanks after it are gone,
// while the runs of blanks inside the line and the closing E stay.
const char* const kCz = "CZ3249 Y   MO20DEC  PEKSHA DK2   0639 0808          E";

} // namespace

class TestRecordDisplay : public QObject {
    Q_OBJECT

private slots:
    void parsesRecordDisplays_data();
    void parsesRecordDisplays();
    void endedLocator_data();
    void endedLocator();
    void pricing();
    void changingEntries_data();
    void changingEntries();
    void timeLimitNearness_data();
    void timeLimitNearness();
    void endConfirmsSoldSegments();
};

void TestRecordDisplay::parsesRecordDisplays_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<BookingRecordModel>>("expected");

    const RecordSegment cz = segment(3, "CZ3249", "MO", "20DEC", "PEKSHA", "DK", 2, "0639", "0808");

    // Two names share one display line, yet each becomes an element of its own, numbered 1 and 2.
    QTest::newRow("names and a sold segment")
        << QStringLiteral(
               "PNR NEW\r\n 1.ZHANG/SAN 2.LI/SI\r\n 3.  CZ3249 Y   MO20DEC  PEKSHA DK2   "
               "0639 0808          E\r\n 4.PEK001\r\n")
        << std::optional<BookingRecordModel>(Builder(Header::New)
                                                 .name(1, "ZHANG/SAN")
                                                 .name(2, "LI/SI")
                                                 .seg(cz, kCz)
                                                 .add(4, Kind::Office, "PEK001"));

    // FC and FN both count as fare elements, and SSR as a document. The tenth element has a
    // two-digit number and so no leading blank, which the parser must accept as well.
    QTest::newRow("every element kind")
        << QStringLiteral(
               "PNR NEW\r\n 1.ZHANG/SAN 2.LI/SI\r\n 3.  CZ3249 Y   MO20DEC  PEKSHA DK2   0639 0808"
               "          E\r\n 4.CT 13800000000\r\n 5.TKTL/1200/18DEC/PEK001\r\n 6.SSR FOID CA "
               "HK1 "
               "NI110101199001011234/P1\r\n 7.RMK 旅客要求靠窗\r\n 8.FC/ADT PEK CZ SHA 1100.00 "
               "CNY1100.00END\r\n 9.FN/ADT FCNY1100.00/TCNY50.00CN/ACNY1150.00\r\n10.PEK001\r\n")
        << std::optional<BookingRecordModel>(
               Builder(Header::New)
                   .name(1, "ZHANG/SAN")
                   .name(2, "LI/SI")
                   .seg(cz, kCz)
                   .add(4, Kind::Contact, "CT 13800000000")
                   .limit(5, "1200", "18DEC")
                   .add(6, Kind::Document, "SSR FOID CA HK1 NI110101199001011234/P1")
                   .add(7, Kind::Remark, QStringLiteral("RMK 旅客要求靠窗"))
                   .add(8, Kind::Fare, "FC/ADT PEK CZ SHA 1100.00 CNY1100.00END")
                   .add(9, Kind::Fare, "FN/ADT FCNY1100.00/TCNY50.00CN/ACNY1150.00")
                   .add(10, Kind::Office, "PEK001"));

    // The word after the locator selects the header: "PNR DJQDSJ CHANGED" is Changed and keeps its
    // locator, whereas a locator standing alone is Stored and NEW has no locator.
    QTest::newRow("changed after a cancel")
        << QStringLiteral("PNR DJQDSJ CHANGED\r\n 1.ZHANG/SAN 2.LI/SI\r\n 3.  CZ3249 Y   MO20DEC  "
                          "PEKSHA HK2   0639 0808          E\r\n 4.TKTL/1200/18DEC/PEK001\r\n "
                          "5.PEK001\r\n")
        << std::optional<BookingRecordModel>(
               Builder(Header::Changed, "DJQDSJ")
                   .name(1, "ZHANG/SAN")
                   .name(2, "LI/SI")
                   .seg(segment(3, "CZ3249", "MO", "20DEC", "PEKSHA", "HK", 2, "0639", "0808"),
                        "CZ3249 Y   MO20DEC  PEKSHA HK2   0639 0808          E")
                   .limit(4, "1200", "18DEC")
                   .add(5, Kind::Office, "PEK001"));

    // Both flights are kept as separate segments, in display order and with their status codes HX
    // and TK. The parser does not drop or merge the cancelled one.
    QTest::newRow("cancelled by the airline, and the new flight")
        << QStringLiteral(
               "PNR T9HW2C\r\n 1.ZHAO/LEI\r\n 2.  3U1406 Y   TH07JAN  PEKCAN HX1   0652 0937      "
               "    E\r\n 3.  CA6970 Y   TH07JAN  PEKCAN TK1   1004 1251          E\r\n 4.CT "
               "13900000003\r\n 5.TKTL/1800/05JAN/PEK001\r\n 6.RMK AIRLINE SCHEDULE CHANGE - "
               "ADVISE PASSENGER\r\n 7.PEK001\r\n")
        << std::optional<BookingRecordModel>(
               Builder(Header::Stored, "T9HW2C")
                   .name(1, "ZHAO/LEI")
                   .seg(segment(2, "3U1406", "TH", "07JAN", "PEKCAN", "HX", 1, "0652", "0937"),
                        "3U1406 Y   TH07JAN  PEKCAN HX1   0652 0937          E")
                   .seg(segment(3, "CA6970", "TH", "07JAN", "PEKCAN", "TK", 1, "1004", "1251"),
                        "CA6970 Y   TH07JAN  PEKCAN TK1   1004 1251          E")
                   .add(4, Kind::Contact, "CT 13900000003")
                   .limit(5, "1800", "05JAN")
                   .add(6, Kind::Remark, "RMK AIRLINE SCHEDULE CHANGE - ADVISE PASSENGER")
                   .add(7, Kind::Office, "PEK001"));

    // The CHD suffix becomes the child flag and leaves the passenger's name, but remains in the
    // element's text. A segment with status UC is still parsed as a segment.
    QTest::newRow("child, refused segment")
        << QStringLiteral("PNR NEW\r\n 1.WANG/MING CHD\r\n 2.  ZH9999 Y   MO20DEC  PEKCTU UC1   "
                          "0812 1134          E\r\n 3.PEK001\r\n")
        << std::optional<BookingRecordModel>(
               Builder(Header::New)
                   .name(1, "WANG/MING", true)
                   .seg(segment(2, "ZH9999", "MO", "20DEC", "PEKCTU", "UC", 1, "0812", "1134"),
                        "ZH9999 Y   MO20DEC  PEKCTU UC1   0812 1134          E")
                   .add(3, Kind::Office, "PEK001"));

    // Element numbers are the ones shown in this display: with no segment between them, the office
    // follows the name as number 2.
    QTest::newRow("partial: the segment cancelled, a name left")
        << QStringLiteral("PNR NEW\r\n 1.WANG/MING CHD\r\n 2.PEK001\r\n")
        << std::optional<BookingRecordModel>(
               Builder(Header::New).name(1, "WANG/MING", true).add(2, Kind::Office, "PEK001"));

    // A header alone is a valid, empty record, which differs from no record at all: the result
    // must hold a value whose lists are empty.
    QTest::newRow("partial: nothing left but the header")
        << QStringLiteral("PNR NEW\r\n") << std::optional<BookingRecordModel>(Builder(Header::New));

    // A queue line may stand before the header and leaves no trace in the record. Other text in
    // that place makes the parser refuse the answer, as a later row shows.
    QTest::newRow("brought up from a queue")
        << QStringLiteral("QUEUE 1  COUNT 2\r\nPNR MXR7QP\r\n 1.WANG/FANG\r\n 2.  MU7034 Y   "
                          "WE06JAN  PEKSHA HK1   0700 0831          E\r\n 3.CT 13900000001\r\n "
                          "4.TKTL/2359/03JAN/PEK001\r\n 5.PEK001\r\n")
        << std::optional<BookingRecordModel>(
               Builder(Header::Stored, "MXR7QP")
                   .name(1, "WANG/FANG")
                   .seg(segment(2, "MU7034", "WE", "06JAN", "PEKSHA", "HK", 1, "0700", "0831"),
                        "MU7034 Y   WE06JAN  PEKSHA HK1   0700 0831          E")
                   .add(3, Kind::Contact, "CT 13900000001")
                   .limit(4, "2359", "03JAN")
                   .add(5, Kind::Office, "PEK001"));

    // By hand: other blanks, LF line ends, an arrival past midnight, a waitlist,
    // a remark that looks like a name and one that goes on to a second line.
    QTest::newRow("odd spacing")
        << QStringLiteral("\n  PNR   K3VN8D  \n 1. LIU/YANG  2.CHEN/JING   CHD\n3. 9C7873  Y  "
                          "FR08JAN PEKURC HL2 2250 0135+1\n 4.RMK PAX/WINDOW\n 5.RMK LONG\n   "
                          "CONTINUED\n 6.PEK001   \n\n")
        << std::optional<BookingRecordModel>(Builder(Header::Stored, "K3VN8D")
                                                 .name(1, "LIU/YANG")
                                                 .name(2, "CHEN/JING", true)
                                                 .seg(segment(3, "9C7873", "FR", "08JAN", "PEKURC",
                                                              "HL", 2, "2250", "0135", true),
                                                      "9C7873  Y  FR08JAN PEKURC HL2 2250 0135+1")
                                                 .add(4, Kind::Remark, "RMK PAX/WINDOW")
                                                 .add(5, Kind::Remark, "RMK LONG CONTINUED")
                                                 .add(6, Kind::Office, "PEK001"));

    // The expectation for answers that are not record displays; the test then checks just that the
    // parser returned no value.
    const std::optional<BookingRecordModel> none;
    // The line has the form of a record's segment, but without a PNR header it must not be taken
    // for a record.
    QTest::newRow("a sell answers its segment only")
        << QStringLiteral(" 1.  CZ3249 Y   MO20DEC  PEKSHA DK2   0639 0808          E\r\n") << none;
    QTest::newRow("availability")
        << QStringLiteral(
               " 20DEC27(MON) PEK/SHA  PAGE 1/3\r\n 1-  CZ3249  PEKSHA 0639 0808   320 0 "
               "G  E DS# FA A0 Y3\r\nPN FOR MORE\r\n")
        << none;
    QTest::newRow("end of transaction") << QStringLiteral("DJQDSJ -EOT SUCCESSFUL\r\n") << none;
    QTest::newRow("host error") << QStringLiteral("NO ACTIVE PNR\r\n") << none;
    QTest::newRow("ignore") << QStringLiteral("IGNORED - WORK AREA CLEARED\r\n") << none;
    // The header is well formed but comes after a line of ordinary text, so searching the answer
    // for "PNR" would be too lenient.
    QTest::newRow("a header inside other text")
        << QStringLiteral("SEE BELOW\r\nPNR MXR7QP\r\n 1.WANG/FANG\r\n") << none;
    // One stray line refuses the whole answer, even though a good header and name come first. It
    // starts at the margin after a name, unlike the indented CONTINUED line above, which is joined
    // to its remark.
    QTest::newRow("a record display followed by free text")
        << QStringLiteral("PNR MXR7QP\r\n 1.WANG/FANG\r\nEND OF DISPLAY\r\n") << none;
    // The locator has three characters, where the accepted rows have six.
    QTest::newRow("a bad locator") << QStringLiteral("PNR ABC\r\n 1.WANG/FANG\r\n") << none;
    QTest::newRow("empty") << QString() << none;
}

void TestRecordDisplay::parsesRecordDisplays() {
    QFETCH(QString, answer);
    QFETCH(std::optional<BookingRecordModel>, expected);
    const std::optional<BookingRecordModel> parsed = RecordDisplay::parse(answer);
    // A failed QCOMPARE returns from the function, so past this line both optionals hold a value
    // or neither does. The return below then covers the empty case before anything is
    // dereferenced.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (!expected)
        return;
    QCOMPARE(parsed->locator, expected->locator);
    QCOMPARE(int(parsed->header), int(expected->header));
    // Sizes come before contents because the loops index the parsed lists by the expected lengths;
    // a shorter parsed list would otherwise be read past its end.
    QCOMPARE(parsed->passengers.size(), expected->passengers.size());
    QCOMPARE(parsed->segments.size(), expected->segments.size());
    QCOMPARE(parsed->elements.size(), expected->elements.size());
    for (qsizetype i = 0; i < expected->elements.size(); ++i) {
        QCOMPARE(parsed->elements.at(i).number, expected->elements.at(i).number);
        QCOMPARE(int(parsed->elements.at(i).kind), int(expected->elements.at(i).kind));
        QCOMPARE(parsed->elements.at(i).text, expected->elements.at(i).text);
    }
    // Compared field by field so that a failure names the field and prints both values. Some pairs
    // are joined to save lines, such as "PEK" + "SHA".
    for (qsizetype i = 0; i < expected->segments.size(); ++i) {
        const RecordSegment& a = parsed->segments.at(i);
        const RecordSegment& b = expected->segments.at(i);
        QCOMPARE(a.flight, b.flight);
        QCOMPARE(a.day, b.day);
        QCOMPARE(a.origin + a.destination, b.origin + b.destination);
        QCOMPARE(a.status, b.status);
        QCOMPARE(a.seats, b.seats);
        QCOMPARE(a.departs + a.arrives, b.departs + b.arrives);
        QCOMPARE(a.arrivesNextDay, b.arrivesNextDay);
    }
    // Passenger names and the time limit have no comparison of their own above, so a difference
    // there can show up only here, without a hint at which field it is.
    QVERIFY(*parsed == *expected);
}

// An empty locator in the second column stands for "the transaction did not end".
void TestRecordDisplay::endedLocator_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("locator");
    QTest::newRow("ended") << QStringLiteral("DJQDSJ -EOT SUCCESSFUL\r\n")
                           << QStringLiteral("DJQDSJ");
    QTest::newRow("missing elements")
        << QStringLiteral("NEED CONTACT\r\nNEED TKTL\r\n") << QString();
    // This answer also opens with a locator, so the words after it have to decide: a cancelled
    // record must not be reported as ended.
    QTest::newRow("cancelled") << QStringLiteral("DJQDSJ -PNR CANCELLED\r\n") << QString();
    QTest::newRow("simultaneous") << QStringLiteral(
                                         "SIMULTANEOUS CHANGES - IGNORE AND RETRIEVE AGAIN\r\n")
                                  << QString();
}

void TestRecordDisplay::endedLocator() {
    QFETCH(QString, answer);
    QFETCH(QString, locator);
    // A missing result is turned into an empty string, which lets the rows use a plain string
    // column instead of an optional.
    QCOMPARE(RecordDisplay::endedLocator(answer).value_or(QString()), locator);
}

// The sample adds up: 1100.00 fare and 50.00 tax make 1150.00 for each of 2 adults, 2300.00 in
// total.
void TestRecordDisplay::pricing() {
    const QString answer = QStringLiteral(
        "PAT:A\r\n 01 CZ3249 Y   PEKSHA Y           1100.00\r\n TYPE PAX       FARE        TAX     "
        " "
        "TOTAL\r\n ADT    2    1100.00      50.00    1150.00\r\n TOTAL CNY 2300.00\r\n");
    const std::optional<QStringList> table = RecordDisplay::pricing(answer);
    QVERIFY(table);
    // Five lines come in and four are expected, since the PAT:A line is not part of the table. The
    // rows keep their leading blank, as the next check shows.
    QCOMPARE(table->size(), 4);
    QCOMPARE(table->last(), QStringLiteral(" TOTAL CNY 2300.00"));
    QVERIFY(!RecordDisplay::pricing(QStringLiteral("NEED NAME\r\n")));
    // PAT:A with no rows after it counts as no pricing, not as an empty table.
    QVERIFY(!RecordDisplay::pricing(QStringLiteral("PAT:A\r\n")));
}

void TestRecordDisplay::changingEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("changes");
    // These must be reported as changing the record. The list covers lower case ("sd1y2/ll"),
    // codes with and without a blank after them ("XE 3", "XEPNR"), and the one-character entries,
    // of which "\\" is a single backslash. Each entry doubles as its row's name.
    for (const char* entry :
         {"SD1Y2", "sd1y2/ll", "NM1ZHANG/SAN", "CT 138", "TKTL/1200/18DEC/PEK001",
          "SSR FOID CA HK1 NI1/P1", "RMK X", "XE 3", "XEPNR", "PAT:A", "@", "\\", "I", "IG", "QN"})
        QTest::newRow(entry) << QString::fromLatin1(entry) << true;
    // Near misses matter here: "ILLEGAL" starts with I, and "QT" and "QS 1" share their first
    // letter with QN, so matching on a first letter alone would be wrong.
    for (const char* entry :
         {"AV PEKSHA", "RT B8LXX8", "RT", "PN", "QTE", "QT", "DA", "QS 1", "ILLEGAL"})
        QTest::newRow(entry) << QString::fromLatin1(entry) << false;
}

void TestRecordDisplay::changingEntries() {
    QFETCH(QString, entry);
    QFETCH(bool, changes);
    QCOMPARE(RecordDisplay::mayChangeRecord(entry), changes);
}

void TestRecordDisplay::timeLimitNearness_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("near");
    // The reference time is fixed, so the rows do not depend on the day the test runs.
    const QDateTime noon(QDate(2026, 12, 18), QTime(12, 0));
    // The two-hour bound is inclusive: from 12:00, a limit at 14:00 is near and one at 14:01, in
    // the next row, is not.
    QTest::newRow("two hours ahead") << QStringLiteral("1400/18DEC") << noon << true;
    QTest::newRow("just over two hours") << QStringLiteral("1401/18DEC") << noon << false;
    // A limit three hours in the past still counts as near, so the check has no lower bound at
    // this distance.
    QTest::newRow("passed") << QStringLiteral("0900/18DEC") << noon << true;
    QTest::newRow("tomorrow") << QStringLiteral("1200/19DEC") << noon << false;
    // The nearest year: early January seen from late December is next year.
    QTest::newRow("over the new year")
        << QStringLiteral("0030/01JAN") << QDateTime(QDate(2026, 12, 31), QTime(23, 0)) << true;
    // The limit carries no year. Read as 31 December 2026 it passed 90 minutes ago and is near;
    // read with the current year, 2027, it would lie almost a year ahead and the result would be
    // false.
    QTest::newRow("last year's December seen in January")
        << QStringLiteral("2300/31DEC") << QDateTime(QDate(2027, 1, 1), QTime(0, 30)) << true;
}

void TestRecordDisplay::timeLimitNearness() {
    QFETCH(QString, limit);
    QFETCH(QDateTime, now);
    QFETCH(bool, near);
    BookingRecordModel record;
    // Splits the row's text around the slash at index 4: "1400/18DEC" gives the time "1400" and
    // the day "18DEC". The record is otherwise left at its defaults.
    record.timeLimit = RecordTimeLimit{5, limit.left(4), limit.mid(5), QStringLiteral("PEK001")};
    QCOMPARE(record.timeLimitIsNear(now), near);
}

// Ending a new record must give it the locator, turn its header from New to Stored and confirm
// what was sold: DK becomes HK, while the waitlisted HL segment keeps its status.
void TestRecordDisplay::endConfirmsSoldSegments() {
    std::optional<BookingRecordModel> record = RecordDisplay::parse(QStringLiteral(
        "PNR NEW\r\n 1.ZHANG/SAN 2.LI/SI\r\n 3.  CZ3249 Y   MO20DEC  PEKSHA DK2   0639 0808        "
        "  "
        "E\r\n 4.  3U7690 Y   WE22DEC  PEKSHA HL2   0729 0902          E\r\n 5.PEK001\r\n"));
    QVERIFY(record);
    record->markEnded(QStringLiteral("DJQDSJ"));
    QCOMPARE(record->locator, QStringLiteral("DJQDSJ"));
    QCOMPARE(int(record->header), int(Header::Stored));
    QCOMPARE(record->segments.at(0).status, QStringLiteral("HK"));
    QCOMPARE(record->segments.at(1).status, QStringLiteral("HL"));
    // The element's text has to follow the segment's status, with the seat count kept: " DK2 "
    // becomes " HK2 ". The argument is the display number, not an index; index 3 would be the HL2
    // segment, because the two names come first.
    QVERIFY(record->element(3)->text.contains(QLatin1String(" HK2 ")));
}

// Runs the tests on a QCoreApplication, without a GUI platform, which is enough as long as no test
// here needs windows, fonts or pixmaps.
QTEST_GUILESS_MAIN(TestRecordDisplay)
#include "tst_record_display.moc"
