/*
 * Checks where the terminal screen scrolls to, and when it must stay put. The tests fill the
 * model, wait for a frame so that the view is laid out, put the scroll bars at a known start and
 * then trigger a scroll or an edit. Expected positions are computed from the caret point and the
 * viewport size, clamped to the bar's range. Scrolls are animated, so the end positions are
 * polled, while tests for stillness wait some frames and then compare once.
 */
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "support/screen_fixture.h"
#include "view/terminal_highlighter.h"

using namespace Qt::Literals::StringLiterals;

// Reaches the model's internal output helpers, as a command's answer does.
class TerminalProviderInternals {
public:
    // The prompt goes in after the output, so it ends the text. The scroll is requested before
    // notify(), so listeners find the request already raised when they react.
    static void appendOutput(TerminalProvider& model, const QString& output) {
        model.appendResponseText(output, false);
        model.appendPrompt();
        model.bumpScrollToCursor();
        model.notify();
    }
};

namespace {

constexpr qreal kLine = TerminalStyles::lineHeight;

// Line numbers start at 0 and are padded to four places, so a line can be found by searching for "
// 150 CA". The last part gets no break and forms the final line.
QString lines(int count, const QString& last = u"> "_s) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += u"%1 CA1501 PEK SHA 0800 1015 DS# FA Y0\n"_s.arg(i, 4);
    }
    return text + last;
}

// Running scroll animations of the screen (the cursor blink is not one).
int runningScrollAnimations(const TerminalScreenState* state) {
    int running = 0;
    for (const auto* animation : state->findChildren<QVariantAnimation*>()) {
        // The blink is told apart by its object name alone; under another name it would count as a
        // scroll, and the waits for zero could fail.
        if (animation->objectName() != u"cursorBlinkController"_s &&
            animation->state() == QAbstractAnimation::Running) {
            ++running;
        }
    }
    return running;
}

} // namespace

class TestTerminalScroll : public QObject {
    Q_OBJECT

private slots:
    void verticalTargetIsClamped_data() {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("cursorLine"); // -1: the last line
        QTest::addColumn<double>("fraction");
        QTest::newRow("output at the end of a long text") << 300 << -1 << 0.5;
        QTest::newRow("prompt in the middle") << 300 << 150 << 0.35;
        QTest::newRow("short text: target below 0") << 3 << -1 << 0.35;
    }

    void verticalTargetIsClamped() {
        QFETCH(int, lineCount);
        QFETCH(int, cursorLine);
        QFETCH(double, fraction);
        testsupport::ScreenFixture f;
        QVERIFY(f.start());
        const QString text = lines(lineCount);
        // A negative line means the end of the text; otherwise the cursor goes to the start of the
        // numbered line, at its padding.
        const qsizetype cursor =
            cursorLine < 0 ? text.size() : text.indexOf(u"%1 CA"_s.arg(cursorLine, 4));
        f.setText(text, cursor);
        QVERIFY(f.waitFrames(1));

        QScrollBar* bar = f.view()->verticalScrollBar();
        const double height = f.view()->viewport()->height();
        const double y = f.view()->caretPoint(cursor).y();
        // With a height of 400, a caret at y 3000 and a fraction of 0.35 the target is 3000 - 140
        // = 2860, if the bar reaches that far. Three short lines give a negative target, which the
        // clamp turns into 0.
        const int expected =
            int(std::lround(std::clamp(y - height * fraction, 0.0, double(bar->maximum()))));
        // A distant target gets a start that differs from it, so the bar has to travel; for the
        // short text start and target are both 0.
        const int start = expected > 40 ? 10 : 0;
        bar->setValue(start);

        f.state()->doScrollCursorToComfort(fraction);
        QCOMPARE(bar->value(), start); // animated, not a jump
        QTRY_COMPARE(bar->value(), expected);
        QTRY_COMPARE(runningScrollAnimations(f.state()), 0);
        if (cursorLine < 0 && lineCount > 100) {
            // Half a viewport above the last line is more than the bar can reach, so the target is
            // cut to the maximum.
            QCOMPARE(expected, bar->maximum());
            // The last line stands above the empty band at the bottom.
            const double lineBottom = TerminalView::inset + y + kLine - bar->value();
            QVERIFY(lineBottom <= height * 0.8 + 1);
        } else if (cursorLine >= 0) {
            // The cursor's line top ends H x fraction + 12 below the top edge.
            const double top = TerminalView::inset + y - bar->value();
            // Inset + y - (y - height x fraction) leaves height x fraction + inset; the tolerance
            // of 1 absorbs the rounding of the bar value.
            QVERIFY(std::abs(top - (height * fraction + TerminalView::inset)) <= 1);
        }
    }

    void horizontalRule_data() {
        QTest::addColumn<int>("column"); // cursor column on a long line
        QTest::addColumn<int>("startValue");
        QTest::addColumn<bool>("followsCursor");
        QTest::newRow("beyond the right edge") << 300 << 0 << true;
        // -1 asks the test to work out the column from the real view width, which is not known
        // here.
        QTest::newRow("near the right edge") << -1 << 0 << true;
        // Starts at 60 so that the return to 0 is a visible move.
        QTest::newRow("in the first W - 32 pixels") << 5 << 60 << false;
    }

    void horizontalRule() {
        QFETCH(int, column);
        QFETCH(int, startValue);
        QFETCH(bool, followsCursor);
        testsupport::ScreenFixture f;
        QVERIFY(f.start());
        // One unbroken line of equal letters, so the x of offset 1 is the width of every column.
        const QString line = QString(400, u'W');
        f.setText(line, 0);
        QVERIFY(f.waitFrames(1));
        TerminalView* view = f.view();
        const double width = view->horizontalViewportWidth();
        if (column < 0) {
            // The cursor's right edge just inside the last 32 pixels.
            column = int(std::floor((width - 32 + 1) / view->caretPoint(1).x()));
        }
        f.model()->setCursorOffset(column);
        QScrollBar* bar = view->horizontalScrollBar();
        bar->setValue(startValue);

        f.state()->scrollHorizontalToShowCursor();
        const double right = view->caretPoint(column).x() + 2;
        // Confirms that the row's premise fits the measured font and width before the scroll
        // result is judged.
        QVERIFY(followsCursor == (right > width - 32));
        const int expected =
            followsCursor
                ? int(std::lround(std::clamp(right - width + 32, 0.0, double(bar->maximum()))))
                : 0;
        QTRY_COMPARE(bar->value(), expected);
        // At the maximum the clamp may have shortened the move, so the 32 pixel gap is checked
        // only below it.
        if (followsCursor && expected < bar->maximum()) {
            // The cursor's right edge stands 32 pixels inside the view's right edge.
            QVERIFY(std::abs(width - (right - bar->value()) - 32) <= 1);
        }
    }

    // New output scrolls down to the end, and one frame later back to the left.
    void afterCommandOutputScrollsBothWays() {
        testsupport::ScreenFixture f;
        QVERIFY(f.start());
        f.setText(lines(200, u"> AV"_s));
        QVERIFY(f.waitFrames(1));
        QScrollBar* vertical = f.view()->verticalScrollBar();
        QScrollBar* horizontal = f.view()->horizontalScrollBar();
        // Both bars start away from their targets, so neither comparison can pass without a
        // scroll.
        vertical->setValue(0);
        horizontal->setValue(20);

        TerminalProviderInternals::appendOutput(*f.model(), lines(50, u"END"_s));
        // Value and maximum are both read again on each try, so a range that grows with the new
        // lines is followed.
        QTRY_COMPARE(vertical->value(), vertical->maximum());
        QTRY_COMPARE(horizontal->value(), 0);
    }

    // Typing, cursor keys, clicks and pasting never scroll.
    void editingNeverScrolls() {
        testsupport::ScreenFixture f;
        QVERIFY(f.start());
        f.setText(lines(200) + QString(300, u'x'));
        QVERIFY(f.waitFrames(2));
        // Any scroll set off by filling the text must be over first, or it would move the bars set
        // below.
        QTRY_COMPARE(runningScrollAnimations(f.state()), 0);
        QScrollBar* vertical = f.view()->verticalScrollBar();
        QScrollBar* horizontal = f.view()->horizontalScrollBar();
        vertical->setValue(100);
        horizontal->setValue(0);

        f.press(Qt::Key_A, Qt::NoModifier, u"a"_s);
        f.press(Qt::Key_Up);
        f.press(Qt::Key_PageUp);
        f.press(Qt::Key_End);
        f.model()->insertAtCursor(u"pasted\ntext"_s);
        // Moves the cursor 150 lines up in one step, a jump that would shift the view if it
        // followed the cursor.
        f.model()->moveCursorVertical(-150);
        QVERIFY(f.waitFrames(3));
        QCOMPARE(runningScrollAnimations(f.state()), 0);
        QCOMPARE(vertical->value(), 100);
        QCOMPARE(horizontal->value(), 0);
    }

    void nothingBeforeTheFirstLayout() {
        TerminalProvider::Environment environment{u"http://127.0.0.1:9/api/v1"_s,
                                                  std::make_shared<InMemoryPreferencesStore>(),
                                                  std::make_shared<InMemoryCredentialStore>()};
        // The model is declared before the window, so the screen, a child of the window, is
        // destroyed while its model still exists.
        TerminalProvider sessionModel(std::move(environment));
        TerminalProvider* model = &sessionModel;
        QWidget window;
        auto* screen = new TerminalScreen(model, &window); // never shown
        model->insertAtCursor(lines(300));
        auto* view = screen->findChild<TerminalView*>();
        // Either state will do: no view created yet, or one that has not been laid out. The scroll
        // call must then return without starting an animation.
        QVERIFY(!view || !view->isLaidOut());
        screen->state()->doScrollCursorToComfort(0.35);
        QCOMPARE(runningScrollAnimations(screen->state()), 0);
        if (view) {
            QCOMPARE(view->verticalScrollBar()->value(), 0);
        }
    }
};

QTEST_MAIN(TestTerminalScroll)
#include "tst_terminal_scroll.moc"
