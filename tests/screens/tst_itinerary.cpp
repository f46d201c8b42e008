// The customer's itinerary of a two-passenger, two-segment record, as plain
// text and HTML on the clipboard, in Chinese and in English.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "record/record_display.h"
#include "screens/record/itinerary.h"

namespace {

// The simulator's display of its second sample record, the time limit near.
const char* const kDisplay = "PNR K3VN8D\r\n 1.LIU/YANG 2.CHEN/JING CHD\r\n"
                             " 3.  9C7873 Y   FR08JAN  CANCTU HK2   0757 1121          E\r\n"
                             " 4.  MU8993 Y   TU12JAN  CTUCAN RR2   2235 0040+1        E\r\n"
                             " 5.CT 13900000002\r\n 6.TKTL/1200/04JAN/PEK001\r\n"
                             " 7.SSR FOID 9C HK1 NI110101198805051234/P1\r\n 8.PEK001\r\n";

// kDisplay must stay a text that parse() accepts, because the result is dereferenced directly.
BookingRecordModel record() {
    return *RecordDisplay::parse(QString::fromLatin1(kDisplay));
}

} // namespace

class TestItinerary : public QObject {
    Q_OBJECT

private slots:
    void plainAndHtml_data();
    void plainAndHtml();
    void unknownCityAndStatusStayAsCodes();
};

void TestItinerary::plainAndHtml_data() {
    // Carried as an int and cast back to the enum in plainAndHtml().
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // Fragments that must each occur somewhere in the HTML; the plain text, by contrast, is
    // compared whole, down to its last line break.
    QTest::addColumn<QStringList>("html");

    // Traced from kDisplay: "FR08JAN CANCTU HK2 0757 1121" becomes 1月8日 周五, 07:57 to 11:21 and
    // 已确认, without the seat count. The "+1" after 0040 becomes （次日）, and CHD behind the second
    // name becomes （儿童）.
    QTest::newRow("Chinese")
        << int(Itinerary::Language::Chinese)
        << QStringLiteral(
               "行程单\n"
               "旅客：LIU/YANG、CHEN/JING（儿童）\n"
               "1. 1月8日 周五  9C7873  广州 (CAN) 07:57 → 成都 (CTU) 11:21  Y舱  已确认\n"
               "2. 1月12日 周二  MU8993  成都 (CTU) 22:35 → 广州 (CAN) 00:40（次日）  Y舱  "
               "已再确认\n"
               "记录编号：K3VN8D\n"
               "出票时限：1月4日 12:00\n")
        << QStringList{QStringLiteral("<html lang=\"zh\">"), QStringLiteral("<h3>行程单</h3>"),
                       QStringLiteral("<li>1月8日 周五  9C7873  广州 (CAN) 07:57 → 成都 (CTU) "
                                      "11:21  Y舱  已确认</li>"),
                       QStringLiteral("<p>记录编号：K3VN8D</p>")};
    // The same record with the day before the month. "TKTL/1200/04JAN/PEK001" gives "4 Jan 12:00",
    // and its office is left out.
    QTest::newRow("English")
        << int(Itinerary::Language::English)
        << QStringLiteral("Itinerary\n"
                          "Passengers: LIU/YANG, CHEN/JING (child)\n"
                          "1. Fri 8 Jan  9C7873  Guangzhou (CAN) 07:57 → Chengdu (CTU) 11:21  "
                          "Class Y  Confirmed\n"
                          "2. Tue 12 Jan  MU8993  Chengdu (CTU) 22:35 → Guangzhou (CAN) 00:40 "
                          "(next day)  Class Y  Reconfirmed\n"
                          "Booking reference: K3VN8D\n"
                          "Ticketing time limit: 4 Jan 12:00\n")
        << QStringList{QStringLiteral("<html lang=\"en\">"), QStringLiteral("<h3>Itinerary</h3>"),
                       QStringLiteral("<li>Tue 12 Jan  MU8993  Chengdu (CTU) 22:35 → Guangzhou "
                                      "(CAN) 00:40 (next day)  Class Y  Reconfirmed</li>"),
                       QStringLiteral("<p>Ticketing time limit: 4 Jan 12:00</p>")};
}

void TestItinerary::plainAndHtml() {
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QStringList, html);
    const Itinerary itinerary(record(), Itinerary::Language(language));
    // Through the real clipboard, as a mail program would read it.
    QGuiApplication::clipboard()->setMimeData(itinerary.mimeData().release());
    // The clipboard took ownership with release() above, so this pointer is borrowed and must not
    // be deleted.
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    QVERIFY(pasted && pasted->hasText() && pasted->hasHtml());
    QCOMPARE(pasted->text(), text);
    for (const QString& part : html)
        QVERIFY2(pasted->html().contains(part), qPrintable(pasted->html()));
    // What the customer does not need stays out: the contact, the document, the office.
    for (const char* inner : {"13900000002", "NI110101", "PEK001", "SSR"}) {
        // PEK001 stands in kDisplay twice, in the time limit and as the office line, so this also
        // fails if the limit is copied over whole.
        QVERIFY(!pasted->text().contains(QLatin1String(inner)));
        QVERIFY(!pasted->html().contains(QLatin1String(inner)));
    }
}

// The names passed in know PEK alone, and ZZ is a status without a wording, so one segment shows
// both fallbacks next to a city that is translated.
void TestItinerary::unknownCityAndStatusStayAsCodes() {
    BookingRecordModel shown = *RecordDisplay::parse(QStringLiteral(
        "PNR NEW\r\n 1.O'NEIL/ANN\r\n 2.  CA1234 Y   MO20DEC  PEKXXX ZZ1   0800 0900  E\r\n"
        " 3.PEK001\r\n"));
    CodeNames names;
    names.add("{\"cities\": {\"PEK\": {\"zh\": \"北京\", \"en\": \"Beijing\"}}}");
    const Itinerary itinerary(shown, Itinerary::Language::English, names);
    // From "PEKXXX ZZ1 0800 0900": a named city has its code in brackets, while an unnamed one is
    // the bare code. The status loses its seat count like any other, so ZZ1 reads ZZ.
    QVERIFY2(itinerary.plainText().contains(
                 QStringLiteral("Beijing (PEK) 08:00 → XXX 09:00  Class Y  ZZ")),
             qPrintable(itinerary.plainText()));
    // The apostrophe must arrive unescaped in the plain text, and the line break directly after
    // the name shows that no other passenger or mark follows.
    QVERIFY(itinerary.plainText().contains(QLatin1String("Passengers: O'NEIL/ANN\n")));
    // "PNR NEW" carries no locator, so the wording in brackets takes its place.
    QVERIFY(itinerary.plainText().contains(QLatin1String("Booking reference: (not yet issued)")));
}

// The clipboard needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestItinerary)
#include "tst_itinerary.moc"
