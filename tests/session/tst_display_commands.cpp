// Which of the assistant's commands may run unasked: a table of the display
// forms and of the near misses that change a record, move a queue or are
// not plainly one entry.
#include "session/display_commands.h"

#include <QTest>

class TstDisplayCommands : public QObject {
    Q_OBJECT

private slots:
    void isDisplayOnly_data();
    void isDisplayOnly();
};

void TstDisplayCommands::isDisplayOnly_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("display");

    const auto row = [](const char* name, const QString& command, bool display) {
        QTest::newRow(name) << command << display;
    };

    // Display forms.
    row("AV with a city pair", QStringLiteral("AV PEKSHA"), true);
    row("AV with a date", QStringLiteral("AV PEK SHA/12DEC"), true);
    row("AV colon form", QStringLiteral("AV:PEKSHA/20DEC/0800"), true);
    row("AV with a colon only", QStringLiteral("AV:"), true);
    row("AV alone", QStringLiteral("AV"), true);
    row("AVH", QStringLiteral("AVH/PEKSHA/12DEC"), true);
    row("AVH next day", QStringLiteral("AVH/PEKSHA/+"), true);
    row("AV glued city pair", QStringLiteral("AVPEKSHA"), true);
    row("AV glued with a date", QStringLiteral("AVPEKSHA/20DEC"), true);
    row("lower case", QStringLiteral("av peksha"), true);
    row("mixed case", QStringLiteral("Qte PekSha"), true);
    row("blanks around", QStringLiteral("  \tav pek  "), true);
    row("QTE alone", QStringLiteral("QTE"), true);
    row("QTE city pair", QStringLiteral("QTE PEKSHA"), true);
    row("DA", QStringLiteral("DA"), true);
    row("PN", QStringLiteral("PN"), true);
    row("PB", QStringLiteral("pb"), true);
    row("MD", QStringLiteral("MD "), true);
    row("QT queue counts", QStringLiteral("QT"), true);
    row("RT alone", QStringLiteral("RT"), true);
    row("RT locator", QStringLiteral("RT B8LXX8"), true);
    row("RT slash locator", QStringLiteral("RT/B8LXX8"), true);
    row("RT glued locator", QStringLiteral("RTB8LXX8"), true);
    row("RT glued lower case", QStringLiteral("rtb8lxx8"), true);

    // Changes a record, the work area, the screen or a queue.
    row("XE", QStringLiteral("XE"), false);
    row("XE element", QStringLiteral("XE 2"), false);
    row("XE range", QStringLiteral("xe 3-5"), false);
    row("XEPNR", QStringLiteral("XEPNR"), false);
    row("XEPNR blanks around", QStringLiteral("  xepnr "), false);
    row("end of transaction", QStringLiteral("@"), false);
    row("end of transaction backslash", QStringLiteral("\\"), false);
    row("sell", QStringLiteral("SD1Y2"), false);
    row("sell waitlisted", QStringLiteral("SD1Y2/LL"), false);
    row("names", QStringLiteral("NM1ZHANG/SAN 1LI/SI"), false);
    row("contact", QStringLiteral("CT 13800000000"), false);
    row("remark", QStringLiteral("RMK 旅客要求靠窗"), false);
    row("time limit", QStringLiteral("TKTL/1200/18DEC/PEK001"), false);
    row("identity document", QStringLiteral("SSR FOID CA HK1 NI110101199001011234/P1"), false);
    row("ignore", QStringLiteral("I"), false);
    row("ignore IG", QStringLiteral("IG"), false);
    row("ticketing", QStringLiteral("ETDZ 1"), false);
    row("pricing adds fare elements", QStringLiteral("PAT:A"), false);
    row("pricing alone", QStringLiteral("PAT"), false);
    row("queue start", QStringLiteral("QS5"), false);
    row("queue start with a blank", QStringLiteral("QS 5"), false);
    row("queue next", QStringLiteral("QN"), false);
    row("queue leave", QStringLiteral("QD"), false);
    row("local clear", QStringLiteral("CP"), false);

    // Near misses of a display word.
    row("RT with a letter more", QStringLiteral("RTX"), false);
    row("RT glued too long", QStringLiteral("RTB8LXX89"), false);
    row("RT glued with arguments", QStringLiteral("RTB8LXX8/XE2"), false);
    row("AV glued with digits", QStringLiteral("AV123456"), false);
    row("QTE with a letter more", QStringLiteral("QTEX"), false);
    row("DA with arguments", QStringLiteral("DA 1"), false);
    row("PN with arguments", QStringLiteral("PN/XE2"), false);
    row("QT with arguments", QStringLiteral("QT 5"), false);
    row("a word glued to DA", QStringLiteral("DAXE"), false);
    row("long s turns into S only outside ASCII", QStringLiteral("ſD1Y2"), false);
    row("full-width letters", QStringLiteral("ＡＶ PEKSHA"), false);
    row("Chinese argument", QStringLiteral("AV 北京上海"), false);
    row("semicolon between entries", QStringLiteral("AV PEKSHA;XE 2"), false);

    // Not plainly one entry.
    row("empty", QString(), false);
    row("blanks only", QStringLiteral("   "), false);
    row("two lines", QStringLiteral("AV PEKSHA\nXE 2"), false);
    row("carriage return", QStringLiteral("DA\rXEPNR"), false);
    row("trailing line feed", QStringLiteral("DA\n"), false);
    row("line separator", QStringLiteral("DA\u2028XEPNR"), false);
    row("next line control", QStringLiteral("DA\u0085XEPNR"), false);
    row("escape", QStringLiteral("AV PEKSHA\x1b[2J"), false);
}

void TstDisplayCommands::isDisplayOnly() {
    QFETCH(QString, command);
    QFETCH(bool, display);
    QCOMPARE(DisplayCommands::isDisplayOnly(command), display);
}

QTEST_APPLESS_MAIN(TstDisplayCommands)
#include "tst_display_commands.moc"
