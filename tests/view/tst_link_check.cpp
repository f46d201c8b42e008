/*
 * Checks two functions that deal with links in answers. needsConfirmation() takes the text shown
 * for a link and its real target, and tells whether the user must be asked before it opens.
 * readableTarget() turns a target into the form shown to the user. Neither test keeps state, so
 * each table row stands alone.
 */
#include <QTest>

#include "view/link_check.h"

using namespace Qt::Literals::StringLiterals;

class TestLinkCheck : public QObject {
    Q_OBJECT

private slots:
    // A row holds the text on screen, the address behind it and whether a question is expected.
    // Odd hosts and user names ask by themselves; otherwise the two addresses are compared, if the
    // shown text is an address at all.
    void needsConfirmation_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("asks");

        // What a hostile answer was seen to do.
        QTest::newRow("shown address padded, other target")
            << u"https://bank.example/refund"_s + QString(120, u' ')
            << u"https://evil.example/refund"_s << true;
        // The first letter of the host is U+0430, which looks like a Latin a. Shown text and
        // target are identical here, so the question comes from the host alone.
        QTest::newRow("Cyrillic letter in the host")
            << u"https://\u0430pple.com"_s << u"https://\u0430pple.com"_s << true;
        // The encoded spelling of such a host asks as well, even when it is shown exactly as it
        // is.
        QTest::newRow("punycode host as written")
            << u"https://xn--pple-43d.com/"_s << u"https://xn--pple-43d.com/"_s << true;
        // What stands before the @ is a user name; the host that would be opened is evil.example.
        QTest::newRow("user name before the host")
            << u"https://bank.example@evil.example/"_s << u"https://bank.example@evil.example/"_s
            << true;
        // The label names no address, so there is nothing to compare. The user name in the target
        // is enough to ask.
        QTest::newRow("user name behind an honest label")
            << u"网银"_s << u"https://user:pw@bank.example/"_s << true;
        QTest::newRow("honest label, IDN target")
            << u"苹果官网"_s << u"https://\u0430pple.com/"_s << true;

        // What honest text does.
        QTest::newRow("honest markdown label")
            << u"退款页面"_s << u"https://bank.example/refund"_s << false;
        QTest::newRow("bare address") << u"https://bank.example/refund?id=7"_s
                                      << u"https://bank.example/refund?id=7"_s << false;
        QTest::newRow("label names the target")
            << u"https://bank.example/refund"_s << u"https://bank.example/refund"_s << false;
        // A label without a scheme is still read as an address when it looks like one, and its
        // host and path are compared.
        QTest::newRow("label without scheme")
            << u"bank.example/refund"_s << u"https://bank.example/refund"_s << false;
        QTest::newRow("label without scheme, other host")
            << u"bank.example"_s << u"https://evil.example/"_s << true;
        // The scheme is compared in one direction only: a target that moves from http up to https
        // passes, while the next row, from https down to http, asks.
        QTest::newRow("shown http, target https")
            << u"http://bank.example/"_s << u"https://bank.example/"_s << false;
        QTest::newRow("shown https, target http")
            << u"https://bank.example/"_s << u"http://bank.example/"_s << true;
        // Scheme and host ignore case, but the path doesn't, as the next row shows.
        QTest::newRow("host case differs")
            << u"HTTPS://Bank.Example/refund"_s << u"https://bank.example/refund"_s << false;
        QTest::newRow("path case differs")
            << u"https://bank.example/Refund"_s << u"https://bank.example/refund"_s << true;
        // An empty path and "/" count as the same.
        QTest::newRow("trailing slash")
            << u"https://bank.example"_s << u"https://bank.example/"_s << false;
        // 443 is the default port of https, so naming it changes nothing, while 8443 in the next
        // row does.
        QTest::newRow("default port named")
            << u"https://bank.example:443/a"_s << u"https://bank.example/a"_s << false;
        QTest::newRow("other port")
            << u"https://bank.example:8443/a"_s << u"https://bank.example/a"_s << true;
        QTest::newRow("other path")
            << u"https://bank.example/refund"_s << u"https://bank.example/transfer"_s << true;
        // Hosts must match as a whole. A test for a common beginning would let this pair through.
        QTest::newRow("look-alike subdomain")
            << u"https://bank.example"_s << u"https://bank.example.evil.example/"_s << true;
        // A text with other words around the host is a plain label, so it isn't compared with the
        // target.
        QTest::newRow("label is a sentence")
            << u"see bank.example now"_s << u"https://evil.example/"_s << false;
        // A dot alone doesn't make a label an address.
        QTest::newRow("label is a number") << u"3.5"_s << u"https://bank.example/"_s << false;
        // A scheme with no host behind it can't match any target, so it asks.
        QTest::newRow("label is a broken address")
            << u"https://"_s << u"https://bank.example/"_s << true;

        // Only web addresses open at all; the rest is refused before any question.
        QTest::newRow("mailto") << u"mail me"_s << u"mailto:ops@bank.example"_s << false;
        // False means here that there is no question to put, not that the link opens.
        QTest::newRow("file scheme") << u"file:///etc/passwd"_s << u"file:///etc/passwd"_s << false;
        // The hosts agree, but the label shows a scheme that isn't a web one, so it asks.
        QTest::newRow("javascript label on web target")
            << u"javascript://bank.example/"_s << u"https://bank.example/"_s << true;
    }

    void needsConfirmation() {
        QFETCH(QString, shown);
        QFETCH(QString, target);
        QFETCH(bool, asks);
        // Both arguments are strings, so swapping them would compile; the http and https rows
        // would then fail, as they depend on the order.
        QCOMPARE(LinkCheck::needsConfirmation(shown, target), asks);
    }

    void readableTargetShowsPunycode_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("readable");
        QTest::newRow("Cyrillic a")
            << u"https://\u0430pple.com/"_s << u"https://xn--pple-43d.com/"_s;
        // Each part of the host between the dots is encoded on its own, and the path stays as it
        // was.
        QTest::newRow("Chinese host")
            << u"https://\u4f8b\u5b50.\u6d4b\u8bd5/a"_s << u"https://xn--fsqu00a.xn--0zwm56d/a"_s;
        // The user name stays visible, so the reader can see that the real host comes after the @.
        QTest::newRow("user name kept")
            << u"https://bank.example@evil.example/"_s << u"https://bank.example@evil.example/"_s;
        QTest::newRow("plain") << u"https://bank.example/refund"_s
                               << u"https://bank.example/refund"_s;
    }

    void readableTargetShowsPunycode() {
        QFETCH(QString, target);
        QFETCH(QString, readable);
        QCOMPARE(LinkCheck::readableTarget(target), readable);
    }
};

QTEST_GUILESS_MAIN(TestLinkCheck)
#include "tst_link_check.moc"
