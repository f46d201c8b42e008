/*
 * Checks which hosts a no_proxy list exempts from the proxy. One table drives
 * NoProxyRules::matches() with a list, a host and a port, covering wildcards, domain suffixes,
 * ports, IPv4 and IPv6 addresses and CIDR blocks. A second, smaller one checks fromEnvironment(),
 * which picks the list from the process environment. Many rows come in pairs, a match beside a
 * near miss, so that a rule made too broad fails as surely as one made too narrow.
 */
#include "services/no_proxy_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstNoProxyRules : public QObject {
    Q_OBJECT

private slots:
    // The port matters only when an entry names one; the rows without a port in the list use 443
    // just to have a value.
    void matches_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("exempt");

        const QString corp = QStringLiteral("corp.example");
        const QString dotCorp = QStringLiteral(".corp.example");
        QTest::newRow("* alone") << u"*"_s << u"gw.anywhere.example"_s << 443 << true;
        QTest::newRow("* among others") << u"intranet, *"_s << u"::1"_s << 443 << true;
        // The star works only as a complete entry. In front of a domain it is not expanded, so
        // this entry matches nothing here.
        QTest::newRow("*.domain is no wildcard")
            << u"*.corp.example"_s << u"gw.corp.example"_s << 443 << false;
        QTest::newRow("empty list") << u""_s << u"localhost"_s << 443 << false;

        QTest::newRow("domain itself") << corp << u"corp.example"_s << 443 << true;
        QTest::newRow("domain covers a subdomain") << corp << u"gw.corp.example"_s << 443 << true;
        QTest::newRow("domain covers a deeper one") << corp << u"a.b.corp.example"_s << 443 << true;
        QTest::newRow("dotted domain covers a subdomain")
            << dotCorp << u"gw.corp.example"_s << 443 << true;
        QTest::newRow("dotted domain covers itself") << dotCorp << u"corp.example"_s << 443 << true;
        // "badexample.com" does end in "example.com", but the character before the match is "d"
        // and not a dot. A suffix counts only from the start of a label.
        QTest::newRow("no cover across a label")
            << u"example.com"_s << u"badexample.com"_s << 443 << false;
        QTest::newRow("subdomain does not cover its parent")
            << u"gw.corp.example"_s << u"corp.example"_s << 443 << false;
        QTest::newRow("no prefix match") << corp << u"corp.example.net"_s << 443 << false;
        QTest::newRow("final dots ignored")
            << u"corp.example."_s << u"gw.corp.example."_s << 443 << true;
        QTest::newRow("case-insensitive")
            << u" .Corp.EXAMPLE "_s << u"GW.corp.Example"_s << 443 << true;
        QTest::newRow("blanks around entries")
            << u" a.example ,\t corp.example  "_s << u"gw.corp.example"_s << 443 << true;
        QTest::newRow("empty entries skipped")
            << u",, ,corp.example,"_s << u"corp.example"_s << 443 << true;
        // Without its dot the entry is empty. It has to be dropped, because an empty suffix would
        // fit every host.
        QTest::newRow("a lone dot is no entry") << u"."_s << u"corp.example"_s << 443 << false;

        QTest::newRow("host:port, same port")
            << u"gw.example:8443"_s << u"gw.example"_s << 8443 << true;
        QTest::newRow("host:port, other port")
            << u"gw.example:8443"_s << u"gw.example"_s << 443 << false;
        QTest::newRow("domain:port covers subdomains")
            << u".corp.example:443"_s << u"gw.corp.example"_s << 443 << true;
        // A port that cannot be used voids the whole entry. Ignoring just the port would widen the
        // rule to all ports of that host.
        QTest::newRow("bad port drops the entry")
            << u"gw.example:http"_s << u"gw.example"_s << 443 << false;
        QTest::newRow("port 0 drops the entry")
            << u"gw.example:0"_s << u"gw.example"_s << 443 << false;

        QTest::newRow("IPv4") << u"127.0.0.1"_s << u"127.0.0.1"_s << 443 << true;
        QTest::newRow("IPv4, other address") << u"127.0.0.1"_s << u"127.0.0.2"_s << 443 << false;
        QTest::newRow("IPv4 is no suffix") << u"0.0.1"_s << u"10.0.0.1"_s << 443 << false;
        // Nothing is resolved: an address and a name that usually mean the same machine do not
        // cover each other, in either direction.
        QTest::newRow("IPv4 does not cover a name")
            << u"127.0.0.1"_s << u"localhost"_s << 443 << false;
        QTest::newRow("name does not cover an address")
            << u"localhost"_s << u"127.0.0.1"_s << 443 << false;
        QTest::newRow("IPv4:port") << u"127.0.0.1:8443"_s << u"127.0.0.1"_s << 8443 << true;
        QTest::newRow("IPv4:port, other port")
            << u"127.0.0.1:8443"_s << u"127.0.0.1"_s << 443 << false;
        // With /8 only the first byte is compared: 10 equals 10 in this row, while 11 in the next
        // one differs.
        QTest::newRow("IPv4 CIDR") << u"10.0.0.0/8"_s << u"10.20.30.40"_s << 443 << true;
        QTest::newRow("IPv4 CIDR, outside") << u"10.0.0.0/8"_s << u"11.0.0.1"_s << 443 << false;
        QTest::newRow("IPv4 /32") << u"192.168.1.7/32"_s << u"192.168.1.7"_s << 443 << true;
        QTest::newRow("IPv4 CIDR does not cover a name")
            << u"10.0.0.0/8"_s << u"10.example"_s << 443 << false;

        QTest::newRow("IPv6 ::1") << u"::1"_s << u"::1"_s << 443 << true;
        QTest::newRow("IPv6 in brackets") << u"[::1]"_s << u"::1"_s << 443 << true;
        QTest::newRow("IPv6, host in brackets") << u"::1"_s << u"[::1]"_s << 443 << true;
        // Addresses are compared by value, so the way zeros are shortened does not matter.
        QTest::newRow("IPv6, other spelling") << u"fd00:0:0::0:1"_s << u"fd00::1"_s << 443 << true;
        QTest::newRow("IPv6 upper case") << u"FD00::1"_s << u"fd00::1"_s << 443 << true;
        QTest::newRow("IPv6, other address") << u"::1"_s << u"::2"_s << 443 << false;
        // The brackets separate the port from the colons of the address itself.
        QTest::newRow("[IPv6]:port") << u"[::1]:8443"_s << u"::1"_s << 8443 << true;
        QTest::newRow("[IPv6]:port, other port") << u"[::1]:8443"_s << u"::1"_s << 443 << false;
        // The first eight bits decide: fd12 and fdff both begin with FD, fe80 begins with FE.
        QTest::newRow("IPv6 CIDR") << u"fd00::/8"_s << u"fd12:3456::1"_s << 443 << true;
        QTest::newRow("IPv6 CIDR in brackets") << u"[fd00::]/8"_s << u"fdff::1"_s << 443 << true;
        QTest::newRow("IPv6 CIDR, outside") << u"fd00::/8"_s << u"fe80::1"_s << 443 << false;
        // A /0 prefix leaves no bits to compare, yet it covers only its own address family.
        QTest::newRow("IPv6 CIDR does not cover IPv4")
            << u"::/0"_s << u"10.0.0.1"_s << 443 << false;
        QTest::newRow("IPv4 CIDR does not cover IPv6")
            << u"0.0.0.0/0"_s << u"::1"_s << 443 << false;
        // An IPv4 prefix has at most 32 bits. The entry is dropped, not clamped to /32 or /0.
        QTest::newRow("bad CIDR drops the entry")
            << u"10.0.0.0/99"_s << u"10.0.0.1"_s << 443 << false;
    }

    void matches() {
        QFETCH(QString, list);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, exempt);
        QCOMPARE(NoProxyRules(list).matches(host, port), exempt);
    }

    // no_proxy first, NO_PROXY only when it is not set, as curl reads them.
    void environment_data() {
        // An empty value means that the variable is left unset in that row, not that it is set to
        // an empty string.
        QTest::addColumn<QByteArray>("lower");
        QTest::addColumn<QByteArray>("upper");
        QTest::addColumn<bool>("exempt");
        QTest::newRow("no_proxy") << QByteArray("corp.example") << QByteArray() << true;
        QTest::newRow("NO_PROXY") << QByteArray() << QByteArray("corp.example") << true;
        // The lists are not merged: NO_PROXY would exempt the host, but only no_proxy is read
        // here.
        QTest::newRow("no_proxy set wins")
            << QByteArray("other.example") << QByteArray("corp.example") << false;
        QTest::newRow("neither") << QByteArray() << QByteArray() << false;
    }

    void environment() {
        QFETCH(QByteArray, lower);
        QFETCH(QByteArray, upper);
        QFETCH(bool, exempt);
        // Both variables are cleared first so that settings of the machine running the tests
        // cannot decide a row.
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        if (!lower.isEmpty())
            qputenv("no_proxy", lower);
        if (!upper.isEmpty())
            qputenv("NO_PROXY", upper);
        // The result is kept and the variables are cleared before the comparison, because a
        // failing QCOMPARE returns at once and would leave them set for whatever runs next.
        const bool result =
            NoProxyRules::fromEnvironment().matches(QStringLiteral("gw.corp.example"), 443);
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        QCOMPARE(result, exempt);
    }
};

QTEST_GUILESS_MAIN(TstNoProxyRules)
#include "tst_no_proxy_rules.moc"
