/*
 * Checks how AreaStore turns three stored strings (areas, current and split) into a layout and
 * back. The table test puts raw texts into an in-memory store and compares what read() makes of
 * them, including damaged ones: unusable areas give no layout, while a bad front or split is
 * replaced and the areas are kept. The round trip starts from a layout, stores what texts()
 * returns under the three keys and expects read() to give the same values.
 */
#include <QTest>

#include "areas/area_store.h"
#include "services/in_memory_preferences_store.h"

namespace {

// The in-memory store writes at once; the task has completed when it returns.
void put(InMemoryPreferencesStore& store, const QString& key, const QString& value) {
    store.setString(key, value);
}

} // namespace

class TstAreaStore : public QObject {
    Q_OBJECT

private slots:
    // What a stored layout reads back as; a hand-edited or damaged value never
    // gives more than nine areas or a split the list cannot show.
    void read_data() {
        QTest::addColumn<QString>("areas");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("split");
        QTest::addColumn<int>("count"); // -1: nothing to restore
        QTest::addColumn<int>("front");
        QTest::addColumn<QString>("pair");

        const QString three = R"([{"name":"a"},{"name":"b","color":"cyan"},{}])";
        // A null QString, unlike an empty one, makes read() below skip the areas key altogether,
        // as at a first start.
        QTest::newRow("nothing") << QString() << QString() << QString() << -1 << 0 << "";
        QTest::newRow("not JSON") << "[{"
                                  << "0"
                                  << "" << -1 << 0 << "";
        QTest::newRow("empty list") << "[]"
                                    << "0"
                                    << "" << -1 << 0 << "";
        // The third area is an empty object and still counts: no field is required.
        QTest::newRow("three") << three << "2"
                               << "" << 3 << 2 << "";
        // Position 7 does not exist among three areas, so the first comes to the front and the
        // areas are kept.
        QTest::newRow("front out of range") << three << "7"
                                            << "" << 3 << 0 << "";
        // first and second are positions in the stored list. The front, 1, is one of them, which
        // the next row shows to be required.
        QTest::newRow("split") << three << "1"
                               << R"({"orientation":"top-bottom","first":1,"second":0})" << 3 << 1
                               << "1/0";
        // The front, 2, is in neither half, so the split is dropped and the front wins.
        QTest::newRow("split without the front")
            << three << "2"
            << R"({"orientation":"left-right","first":1,"second":0})" << 3 << 2 << "";
        QTest::newRow("split beyond the list")
            << three << "0"
            << R"({"orientation":"left-right","first":0,"second":5})" << 3 << 0 << "";
        QTest::newRow("unknown orientation")
            << three << "0"
            << R"({"orientation":"diagonal","first":0,"second":1})" << 3 << 0 << "";
        QTest::newRow("twelve areas: nine") << "[{},{},{},{},{},{},{},{},{},{},{},{}]"
                                            << "0"
                                            << "" << 9 << 0 << "";
    }

    void read() {
        QFETCH(QString, areas);
        QFETCH(QString, current);
        QFETCH(QString, split);
        QFETCH(int, count);
        QFETCH(int, front);
        QFETCH(QString, pair);
        InMemoryPreferencesStore store;
        if (!areas.isNull())
            put(store, AreaStore::areasKey, areas);
        put(store, AreaStore::currentKey, current);
        put(store, AreaStore::splitKey, split);
        const auto layout = AreaStore::read(store);
        // -1 stands for no layout, so one column covers both the refusal and the number of areas.
        QCOMPARE(layout ? int(layout->areas.size()) : -1, count);
        if (!layout)
            return;
        QCOMPARE(layout->current, front);
        // Stays empty without a split, which matches the empty pair column.
        QString shown;
        if (layout->split != AreaList::Split::None)
            shown = QStringLiteral("%1%2%3")
                        .arg(layout->first)
                        .arg(QChar(layout->split == AreaList::Split::TopBottom ? u'/' : u'|'))
                        .arg(layout->second);
        QCOMPARE(shown, pair);
    }

    // Written and read back: the same layout.
    void roundTrip() {
        AreaStore::Layout layout;
        // Covers a non-ASCII name, an empty name with colour -1, and a name with quotes that JSON
        // has to escape.
        layout.areas = {{QStringLiteral("订座"), 2, QStringLiteral("desk")},
                        {QString(), -1, QString()},
                        {QStringLiteral("Queue \"7\""), 0, QStringLiteral("other")}};
        // The front must be one of the two halves, here first, or read() would drop the split.
        layout.current = 2;
        layout.split = AreaList::Split::LeftRight;
        layout.first = 2;
        layout.second = 0;
        layout.sizes = {300, 500};
        // The order of the texts is areas, current, split; the keys below rely on it.
        const QList<QString> texts = AreaStore::texts(layout);
        InMemoryPreferencesStore store;
        put(store, AreaStore::areasKey, texts[0]);
        put(store, AreaStore::currentKey, texts[1]);
        put(store, AreaStore::splitKey, texts[2]);
        const auto back = AreaStore::read(store);
        QVERIFY(back);
        QCOMPARE(back->areas.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(back->areas[i].name, layout.areas[i].name);
            QCOMPARE(back->areas[i].colour, layout.areas[i].colour);
            QCOMPARE(back->areas[i].account, layout.areas[i].account);
        }
        QCOMPARE(back->current, 2);
        QCOMPARE(back->split, AreaList::Split::LeftRight);
        QCOMPARE(back->first, 2);
        QCOMPARE(back->second, 0);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(back->sizes, (QList<int>{300, 500}));
        QVERIFY(texts[0].contains(QStringLiteral("订座"))); // unescaped, as every stored JSON
    }
};

// A QCoreApplication is enough, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TstAreaStore)
#include "tst_area_store.moc"
