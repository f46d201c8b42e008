// The short tag that stands for a session id wherever people read one: it
// follows a session, and never gives the whole id away.

#include <QTest>

#include "models/session_tag.h"

using namespace Qt::StringLiterals;

class TestSessionTag : public QObject {
    Q_OBJECT

private slots:
    void tag_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("tag");
        QTest::newRow("long id: its first 8 and an ellipsis")
            << u"4f9c2a7e-b841-4c0d-9e21-secret"_s << u"4f9c2a7e…"_s;
        QTest::newRow("9 characters") << u"ABCDEFGHI"_s << u"ABCDEFGH…"_s;
        // A short id is still a whole id: only its first half is shown.
        QTest::newRow("8 characters") << u"ABCDEFGH"_s << u"ABCD…"_s;
        QTest::newRow("3 characters") << u"ABC"_s << u"A…"_s;
        QTest::newRow("one character") << u"S"_s << u"…"_s;
        QTest::newRow("empty") << QString() << QString();
        // The 8th code unit is the first half of a pair: the pair stays out whole.
        QTest::newRow("surrogate pair at the cut") << u"ABCDEFG\U0001F600XYZ"_s << u"ABCDEFG…"_s;
        QTest::newRow("pair before the cut") << u"\U0001F600ABCDEFGH"_s << u"\U0001F600ABCDEF…"_s;
    }

    void tag() {
        QFETCH(QString, id);
        QFETCH(QString, tag);
        QCOMPARE(sessionTag(id), tag);
        if (!id.isEmpty())
            QVERIFY(!sessionTag(id).contains(id));
    }
};

QTEST_MAIN(TestSessionTag)
#include "tst_session_tag.moc"
