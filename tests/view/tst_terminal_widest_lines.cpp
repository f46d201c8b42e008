#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <set>

#include "view/terminal_widest_lines.h"

namespace {

// The widths of all lines, counted the slow way.
struct AllWidths {
    std::multiset<float> widths;
    float widest() const { return widths.empty() ? 0.0f : *widths.rbegin(); }
};

} // namespace

class TestTerminalWidestLines : public QObject {
    Q_OBJECT

private slots:
    void startsWithNoLine() {
        TerminalWidestLines widest;
        QCOMPARE(widest.widest(), std::optional(0.0f));
        widest.add(12.5f);
        widest.add(3.0f);
        QCOMPARE(widest.widest(), std::optional(12.5f));
        widest.remove(12.5f);
        QCOMPARE(widest.widest(), std::optional(3.0f));
        widest.remove(3.0f);
        QCOMPARE(widest.widest(), std::optional(0.0f));
    }

    void sameWidthsAreCountedEach() {
        TerminalWidestLines widest;
        for (int i = 0; i < 3; ++i)
            widest.add(80.0f);
        widest.add(10.0f);
        widest.remove(80.0f);
        widest.remove(80.0f);
        QCOMPARE(widest.widest(), std::optional(80.0f));
        widest.remove(80.0f);
        QCOMPARE(widest.widest(), std::optional(10.0f));
    }

    // Lines come and go in any order and in more widths than it keeps: the
    // widest is always right, and a count of the lines is asked for only
    // once every kept width has gone.
    void followsLinesOfManyWidths_data() {
        QTest::addColumn<int>("distinctWidths");
        QTest::addColumn<int>("removeShare"); // percent of the steps
        QTest::newRow("few widths") << 10 << 40;
        QTest::newRow("more widths than kept") << 1000 << 40;
        QTest::newRow("mostly shrinking") << 1000 << 70;
        QTest::newRow("one width") << 1 << 50;
    }
    void followsLinesOfManyWidths() {
        QFETCH(int, distinctWidths);
        QFETCH(int, removeShare);
        QRandomGenerator random(7);
        TerminalWidestLines widest;
        AllWidths all;
        int recounts = 0;
        for (int step = 0; step < 20000; ++step) {
            if (!all.widths.empty() && random.bounded(100) < removeShare) {
                auto at = all.widths.begin();
                std::advance(at, random.bounded(int(all.widths.size())));
                widest.remove(*at);
                all.widths.erase(at);
            } else {
                const float width = float(random.bounded(distinctWidths)) * 7.8125f;
                widest.add(width);
                all.widths.insert(width);
            }
            auto told = widest.widest();
            if (!told) {
                // Only when no counted width is left: every line narrower than them.
                ++recounts;
                widest.clear();
                for (const float width : all.widths)
                    widest.add(width);
                told = widest.widest();
                QVERIFY(told);
            }
            QCOMPARE(*told, all.widest());
        }
        if (distinctWidths <= int(TerminalWidestLines::capacity))
            QCOMPARE(recounts, 0);
        else
            QVERIFY2(recounts < 200, qPrintable(QString::number(recounts)));
    }
};

QTEST_MAIN(TestTerminalWidestLines)
#include "tst_terminal_widest_lines.moc"
