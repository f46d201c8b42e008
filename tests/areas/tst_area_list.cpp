/*
 * Checks an AreaList in two ways: a table of short scripts with known results, and a long
 * pseudo-random run against a plain QList of ids. In the table test run() plays a script on a
 * fresh list, then order() and pairOf() turn the outcome into text to compare with the row.
 * Expected results name areas by id, while the numbers in close, move and switch steps are
 * positions in the tab order; the partner in splitwith is an id. A fresh list already holds one
 * area, id 0, so the first "new" makes id 1.
 */
#include <QTest>

#include "areas/area_list.h"

namespace {

// Runs a script of operations: "new", "close 1", "move 0 2", "switch 1", "next",
// "prev", "split lr", "split tb", "unsplit", "splitwith lr 2" (with area id 2).
void run(AreaList& list, const QString& script) {
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.trimmed().split(QLatin1Char(' '));
        // value() gives an empty string for a missing word, and toInt() gives 0 for a word that is
        // no number, so short steps need no length check. In "splitwith lr 2" a is 0 and plays no
        // part; the partner is b, 2.
        const QString op = words.value(0);
        const int a = words.value(1).toInt();
        const int b = words.value(2).toInt();
        if (op == u"new")
            list.add();
        else if (op == u"close")
            list.close(a);
        else if (op == u"closefront")
            list.close(list.current());
        else if (op == u"move")
            list.move(a, b);
        else if (op == u"switch")
            list.setCurrent(a);
        else if (op == u"next")
            list.next();
        else if (op == u"prev")
            list.previous();
        else if (op == u"splitwith")
            list.splitWith(words.value(1) == u"tb" ? AreaList::Split::TopBottom
                                                   : AreaList::Split::LeftRight,
                           b);
        else if (op == u"turn")
            list.setOrientation(AreaList::Split::TopBottom);
        else if (op == u"unsplit")
            list.unsplit();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

QString order(const AreaList& list) {
    QStringList ids;
    for (const AreaList::Area& area : list.areas())
        ids.append(QString::number(area.id));
    return ids.join(QLatin1Char(' '));
}

// Empty when there is no split. The id order is kept as the list gives it, so "1|0" and "0|1" are
// different results and a swapped pair fails the row.
QString pairOf(const AreaList& list) {
    const auto pair = list.pair();
    if (!pair)
        return QString();
    return QStringLiteral("%1%2%3")
        .arg(pair->first)
        .arg(QChar(list.split() == AreaList::Split::TopBottom ? u'/' : u'|'))
        .arg(pair->second);
}

} // namespace

class TstAreaList : public QObject {
    Q_OBJECT

private slots:
    // Each row: operations, then the ids in tab order, the id in front and the
    // pair shown side by side ("0|1" left/right, "0/1" top/bottom).
    void operations_data() {
        // QFETCH in operations() finds these by name and type, and the rows below stream their
        // values in this order; a changed column has to change in all three places.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("front");
        QTest::addColumn<QString>("pair");

        QTest::newRow("one area") << ""
                                  << "0" << 0 << "";
        QTest::newRow("new comes to the front") << "new;new"
                                                << "0 1 2" << 2 << "";
        // Ten steps on top of area 0: the first eight make ids 1 to 8, the last two add nothing
        // and leave 8 in front.
        QTest::newRow("nine at most") << "new;new;new;new;new;new;new;new;new;new"
                                      << "0 1 2 3 4 5 6 7 8" << 8 << "";
        QTest::newRow("the last area stays") << "close 0"
                                             << "0" << 0 << "";
        // With id 1 in front, closing position 1 leaves 0 2, and id 2 has slid into the freed
        // position.
        QTest::newRow("close the front: its right neighbour") << "new;new;switch 1;closefront"
                                                              << "0 2" << 2 << "";
        // Here position 2 no longer exists after the close, so the front falls back to position 1,
        // id 1.
        QTest::newRow("close the front at the end: its left neighbour") << "new;new;closefront"
                                                                        << "0 1" << 1 << "";
        // The front keeps its id while its position drops from 2 to 1, so the list has to adjust
        // its current index.
        QTest::newRow("close behind: the front stays") << "new;new;close 0"
                                                       << "1 2" << 2 << "";
        QTest::newRow("switch") << "new;new;switch 0"
                                << "0 1 2" << 0 << "";
        QTest::newRow("next wraps") << "new;new;next"
                                    << "0 1 2" << 0 << "";
        QTest::newRow("previous wraps") << "new;switch 0;prev"
                                        << "0 1" << 1 << "";
        QTest::newRow("move keeps the front") << "new;new;move 2 0"
                                              << "2 0 1" << 2 << "";
        QTest::newRow("move another") << "new;new;move 0 1"
                                      << "1 0 2" << 2 << "";
        QTest::newRow("split beside another") << "new;splitwith lr 0"
                                              << "0 1" << 1 << "1|0";
        QTest::newRow("split with itself is nothing") << "new;splitwith lr 1"
                                                      << "0 1" << 1 << "";
        QTest::newRow("turn the split") << "new;splitwith lr 0;turn"
                                        << "0 1" << 1 << "1/0";
        QTest::newRow("focus moves inside the pair") << "new;splitwith lr 0;switch 0"
                                                     << "0 1" << 0 << "1|0";
        // The pair starts as 2|0 with 2 in front. Switching to id 1, outside the pair, replaces
        // the front half and leaves partner 0 where it was.
        QTest::newRow("a third takes the front's place") << "new;new;splitwith lr 0;switch 1"
                                                         << "0 1 2" << 1 << "1|0";
        QTest::newRow("a new area takes the front's place") << "new;splitwith tb 0;new"
                                                            << "0 1 2" << 2 << "2/0";
        QTest::newRow("unsplit keeps the front") << "new;splitwith lr 0;unsplit"
                                                 << "0 1" << 1 << "";
        // Without the split, closing id 2 at the end would bring its left neighbour 1 forward; the
        // partner, 0, takes precedence.
        QTest::newRow("close the focused area of a split: its partner comes to the front")
            << "new;new;splitwith lr 0;closefront"
            << "0 1" << 0 << "";
        QTest::newRow("close the partner: the front stays") << "new;new;splitwith lr 0;close 0"
                                                            << "1 2" << 2 << "";
        QTest::newRow("close outside the split keeps it") << "new;new;splitwith lr 0;close 1"
                                                          << "0 2" << 2 << "2|0";
        // The pair is held by id: the tabs become 2 0 1, yet the halves on screen stay 2|0.
        QTest::newRow("move keeps the pair on screen") << "new;new;splitwith lr 0;move 2 0"
                                                       << "2 0 1" << 2 << "2|0";
    }

    void operations() {
        QFETCH(QString, script);
        QFETCH(QString, order);
        QFETCH(int, front);
        QFETCH(QString, pair);
        AreaList list;
        run(list, script);
        // The fetched column hides the helper of the same name, hence the leading colons.
        QCOMPARE(::order(list), order);
        QCOMPARE(list.currentId(), front);
        QCOMPARE(pairOf(list), pair);
        // What is shown is the front and its partner, nothing else.
        for (const AreaList::Area& area : list.areas()) {
            // A substring test is enough because ids in these rows stay at one digit, 0 to 8. A
            // row reaching id 10 would also match 1 and 0.
            const bool inPair = pairOf(list).contains(QString::number(area.id));
            QCOMPARE(list.isShown(area.id), area.id == front || inPair);
        }
    }

    // Against a plain model of the list: a long random run of the operations
    // leaves the same order and front, and never an invalid state.
    void randomRunAgreesWithPlainList() {
        AreaList list;
        QList<int> plain{0};
        int front = 0;
        int nextId = 1;
        // A fixed seed makes every run play the same steps, so a failure can be repeated.
        quint32 seed = 7;
        const auto roll = [&seed](int n) {
            // The quint32 product wraps by design. The low bits of such a generator repeat
            // quickly, so they are shifted out before the remainder gives a value from 0 to n - 1.
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % quint32(n));
        };
        for (int step = 0; step < 2000; ++step) {
            const int op = roll(5);
            // At the limit this step does nothing, and the state is still compared below. nextId
            // only grows, which also checks that the id of a closed area is not given out again.
            if (op == 0 && plain.size() < AreaList::maxAreas) {
                list.add();
                plain.append(nextId++);
                front = plain.last();
            } else if (op == 1 && plain.size() > 1) {
                const int index = roll(int(plain.size()));
                // The model knows the neighbour rule only, and closing half of a pair follows the
                // partner rule instead, so any split is undone first.
                list.unsplit();
                list.close(index);
                const int closed = plain.takeAt(index);
                // takeAt() has already moved the right neighbour to index. Closing the last of
                // three gives qMin(2, 1), the left neighbour.
                if (closed == front)
                    front = plain[qMin(index, int(plain.size()) - 1)];
            } else if (op == 2) {
                const int from = roll(int(plain.size()));
                const int to = roll(int(plain.size()));
                list.move(from, to);
                plain.move(from, to);
            } else if (op == 3) {
                const int index = roll(int(plain.size()));
                list.setCurrent(index);
                front = plain[index];
            } else if (op == 4) {
                list.next();
                front = plain[(plain.indexOf(front) + 1) % plain.size()];
            }
            // Comparing after each step stops the run at the first step where list and model
            // differ, not at the end of 2000.
            QCOMPARE(list.count(), int(plain.size()));
            for (int i = 0; i < plain.size(); ++i)
                QCOMPARE(list.at(i).id, plain[i]);
            QCOMPARE(list.currentId(), front);
        }
    }
};

// No application object is created: the list is tested without an event loop or widgets.
QTEST_APPLESS_MAIN(TstAreaList)
#include "tst_area_list.moc"
