/*
 * Checks how codes for airports, airlines and statuses turn into names. Lookups of carried names
 * and the describe() rows go through the shared CodeNames::instance(), which they only read. The
 * test of site files fills an object of its own through add(), so nothing it loads reaches the
 * shared one.
 */
#include <QTest>

#include "view/code_names.h"

using namespace Qt::Literals::StringLiterals;

class TestCodeNames : public QObject {
    Q_OBJECT

private slots:
    // The names the app carries, in both languages.
    void carriedNames_data() {
        // The kind travels through the table as an int, and carriedNames() casts it back to the
        // enum.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        using K = CodeNames::Kind;
        QTest::newRow("airport") << int(K::Airport) << u"PEK"_s << u"北京首都国际机场"_s
                                 << u"Beijing Capital International"_s;
        QTest::newRow("airline with a digit")
            << int(K::Airline) << u"3U"_s << u"四川航空"_s << u"Sichuan Airlines"_s;
        QTest::newRow("status") << int(K::Status) << u"HL"_s << u"候补"_s << u"Waitlisted"_s;
        // An unknown code gives an empty name, not the code itself.
        QTest::newRow("unknown") << int(K::Airport) << u"QQQ"_s << QString() << QString();
    }

    void carriedNames() {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        const CodeNames& names = CodeNames::instance();
        QCOMPARE(names.name(CodeNames::Kind(kind), code, u"zh"), zh);
        QCOMPARE(names.name(CodeNames::Kind(kind), code, u"en"), en);
    }

    // A site's file adds codes and replaces names; what it leaves out stays.
    void siteFileOverridesAndExtends() {
        // This object doesn't hold the carried names: HK has none at the end of this test, though
        // the shared instance can name it.
        CodeNames names;
        names.add(
            R"({"airports": {"PEK": {"zh": "首都", "en": "Capital"}, "SHA": {"zh": "虹桥"}}})");
        // The second file gives PEK a new Chinese name and doesn't mention SHA. Its statuses are a
        // list where an object belongs; that part must yield nothing while the airports and
        // airlines beside it still load.
        names.add(
            R"({"airports": {"PEK": {"zh": "北京首都"}, "ZZZ": {"zh": "试验场", "en": "Test"}},
                      "airlines": {"ZZ": {"en": "Test Air"}}, "statuses": [1, 2]})");
        // Text that can't be parsed must leave earlier names in place, which is why the checks
        // come after this call.
        names.add("not json");
        QCOMPARE(names.name(CodeNames::Kind::Airport, u"PEK", u"zh"), u"北京首都"_s);
        QCOMPARE(names.name(CodeNames::Kind::Airport, u"ZZZ", u"en"), u"Test"_s);
        // A name missing in one language falls back to the other.
        QCOMPARE(names.name(CodeNames::Kind::Airport, u"SHA", u"en"), u"虹桥"_s);
        QCOMPARE(names.name(CodeNames::Kind::Airline, u"ZZ", u"zh"), u"Test Air"_s);
        QCOMPARE(names.name(CodeNames::Kind::Status, u"HK", u"zh"), QString());
    }

    void describeWords_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("description");
        // The seat count is split off before the lookup, so HK2 is described as HK.
        QTest::newRow("status with seats") << u"HK2"_s << u"HK 已确认"_s;
        QTest::newRow("status alone") << u"UC"_s << u"UC 无法订座"_s;
        // The airline comes from the first two characters; the flight number isn't repeated in the
        // description.
        QTest::newRow("flight") << u"MU7034"_s << u"中国东方航空"_s;
        // Six letters are read as two airports of three, here PEK and CAN.
        QTest::newRow("route") << u"PEKCAN"_s << u"北京首都国际机场 – 广州白云国际机场"_s;
        QTest::newRow("airport") << u"CTU"_s << u"成都双流国际机场"_s;
        // Both halves must be known. PEK alone would have a name, but a half-known route gives
        // nothing.
        QTest::newRow("unknown route half") << u"PEKQQQ"_s << QString();
        // A known airport at the start isn't enough when digits follow it.
        QTest::newRow("office") << u"PEK001"_s << QString();
        QTest::newRow("time") << u"0639"_s << QString();
    }

    void describeWords() {
        QFETCH(QString, word);
        QFETCH(QString, description);
        QCOMPARE(CodeNames::instance().describe(word), description);
    }
};

QTEST_GUILESS_MAIN(TestCodeNames)
#include "tst_code_names.moc"
