/*
 * Checks when afterNextFrame runs its step, using a widget that counts its own paints. The steps
 * write into local variables by reference, and the test body then keeps the event loop turning
 * until the value changes or a wait ends. The cases cover a shown widget, a step queued from
 * inside another, a widget never shown, and widgets destroyed while their steps are still queued.
 */
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "screens/common/after_frame.h"

namespace {

// Counts its paints so a test can tell whether a step ran before or after one.
class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::black);
    }
};

} // namespace

class TestAfterFrame : public QObject {
    Q_OBJECT

private slots:
    void runsAfterTheNextPaint() {
        CountingWidget widget;
        widget.resize(100, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(widget.paints > 0);
        const int before = widget.paints;

        int paintsSeen = -1;
        afterNextFrame(&widget, [&] { paintsSeen = widget.paints; });
        // Still -1 because the call only queues the step; running it at once would have stored a
        // paint count.
        QCOMPARE(paintsSeen, -1);
        QTRY_VERIFY(paintsSeen >= 0);
        QVERIFY(paintsSeen > before);
    }

    void chainedStepsRunOneFrameApart() {
        CountingWidget widget;
        widget.resize(100, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));

        int first = -1;
        int second = -1;
        afterNextFrame(&widget, [&] {
            first = widget.paints;
            afterNextFrame(&widget, [&] { second = widget.paints; });
        });
        QTRY_VERIFY(second >= 0);
        QVERIFY(second > first);
    }

    void hiddenWidgetStillRunsTheStep() {
        CountingWidget widget;
        bool ran = false;
        afterNextFrame(&widget, [&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        QCOMPARE(widget.paints, 0);
    }

    void destroyedWidgetDropsTheStep() {
        bool ran = false;
        {
            CountingWidget widget;
            widget.show();
            afterNextFrame(&widget, [&] { ran = true; });
        }
        {
            CountingWidget hidden;
            afterNextFrame(&hidden, [&] { ran = true; });
        }
        // Keeps the event loop turning so that a step which outlived its widget would show itself.
        QTest::qWait(300);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(TestAfterFrame)
#include "tst_after_frame.moc"
