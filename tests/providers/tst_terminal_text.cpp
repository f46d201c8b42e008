#include "providers/terminal_text.h"

#include <QTest>

using namespace terminal_text;

class TstTerminalText : public QObject {
    Q_OBJECT

private slots:
    void normalizeLineBreaks_data();
    void normalizeLineBreaks();
    void wrapAt80_data();
    void wrapAt80();
    void primaryCommandToken_data();
    void primaryCommandToken();
    void normalizeHost_data();
    void normalizeHost();
};

void TstTerminalText::normalizeLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "A\nB"
                           << "A\nB";
    QTest::newRow("crlf") << "L1\r\nL2\r\n"
                          << "L1\nL2\n";
    QTest::newRow("lone cr") << "A\rB"
                             << "A\nB";
    QTest::newRow("cr cr lf") << "A\r\r\nB"
                              << "A\n\nB";
    QTest::newRow("lf cr") << "A\n\rB"
                           << "A\n\nB";
    QTest::newRow("empty") << ""
                           << "";
}

void TstTerminalText::normalizeLineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(terminal_text::normalizeLineBreaks(text), expected);
}

void TstTerminalText::wrapAt80_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString l80 = QString(80, QLatin1Char('a'));
    const QString l81 = QString(80, QLatin1Char('b')) + QLatin1Char('c');
    const QString l200 = QString(80, QLatin1Char('x')) + QString(80, QLatin1Char('y')) +
                         QString(40, QLatin1Char('z'));
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("80 stays") << l80 << l80;
    QTest::newRow("81 cut 80+1") << l81 << QString(80, QLatin1Char('b')) + "\nc";
    QTest::newRow("200 cut 80+80+40")
        << l200
        << QString(80, QLatin1Char('x')) + "\n" + QString(80, QLatin1Char('y')) + "\n" +
               QString(40, QLatin1Char('z'));
    QTest::newRow("160 exact, no empty piece")
        << QString(160, QLatin1Char('q'))
        << QString(80, QLatin1Char('q')) + "\n" + QString(80, QLatin1Char('q'));
    QTest::newRow("empty lines stay") << "A\n\nB"
                                      << "A\n\nB";
    QTest::newRow("trailing line feed kept") << l81 + "\n"
                                             << QString(80, QLatin1Char('b')) + "\nc\n";
    QTest::newRow("crlf normalised before cutting")
        << l81 + "\r\n" + l80 << QString(80, QLatin1Char('b')) + "\nc\n" + l80;
    QTest::newRow("cr counts as a break, not a column")
        << QString(79, 'a') + "\r" + QString(79, 'b') << QString(79, 'a') + "\n" + QString(79, 'b');
    QTest::newRow("hard cut through words")
        << QString(78, QLatin1Char(' ')) + "ABCD" << QString(78, QLatin1Char(' ')) + "AB\nCD";
}

void TstTerminalText::wrapAt80() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(terminal_text::wrapAt80(text), expected);
}

void TstTerminalText::primaryCommandToken_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("AV") << "AV"
                        << "AV" << true;
    QTest::newRow("lower case with arguments") << "av pek sha"
                                               << "AV" << true;
    QTest::newRow("slash form") << "AVH/PEKSHA/12DEC"
                                << "AVH" << true;
    QTest::newRow("surrounding blanks") << "  av  pek "
                                        << "AV" << true;
    QTest::newRow("tab and line feed split") << "av\tpek"
                                             << "AV" << true;
    QTest::newRow("multi-line command") << "AV\nPEK"
                                        << "AV" << true;
    QTest::newRow("AV after slash") << "SD1/AV"
                                    << "SD1" << false;
    QTest::newRow("leading slash") << "/AV"
                                   << "" << false;
    QTest::newRow("blank before slash") << "  /AV"
                                        << "" << false;
    QTest::newRow("blank then slash piece") << " av /x"
                                            << "AV" << true;
    QTest::newRow("DA") << "DA"
                        << "DA" << false;
    QTest::newRow("A alone") << "A"
                             << "A" << false;
    QTest::newRow("XAV") << "XAV PEK"
                         << "XAV" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("blanks only") << "   "
                                 << "" << false;
}

void TstTerminalText::primaryCommandToken() {
    QFETCH(QString, command);
    QFETCH(QString, token);
    QFETCH(bool, wrap);
    QCOMPARE(terminal_text::primaryCommandToken(command), token);
    QCOMPARE(shouldApplyAvColumnWrap(command), wrap);
}

void TstTerminalText::normalizeHost_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::newRow("url with port and path") << " https://10.0.0.5:8443/x "
                                            << "10.0.0.5";
    QTest::newRow("url host lower-cased") << "https://GW1/x"
                                          << "gw1";
    QTest::newRow("url with user info") << "http://op:secret@Host.Example:81/p"
                                        << "host.example";
    QTest::newRow("path without scheme") << "10.0.0.5/abc"
                                         << "10.0.0.5";
    QTest::newRow("port without scheme stays") << "10.0.0.5:9000"
                                               << "10.0.0.5:9000";
    QTest::newRow("plain name keeps case") << "GW1"
                                           << "GW1";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("scheme in capitals") << "HTTP://10.0.0.5"
                                        << "HTTP:";
    QTest::newRow("bare scheme") << "http://"
                                 << "http:";
    QTest::newRow("inner blank kept") << " a b "
                                      << "a b";
}

void TstTerminalText::normalizeHost() {
    QFETCH(QString, text);
    QFETCH(QString, host);
    QCOMPARE(terminal_text::normalizeHost(text), host);
}

QTEST_GUILESS_MAIN(TstTerminalText)
#include "tst_terminal_text.moc"
