/*
 * Checks that a TerminalView keeps its measurements, painting, scroll position and hit testing in
 * step with its font size. Some tests drive a bare view on its own model through setFontPixels;
 * the others go through a ScreenFixture, so that a key, a wheel turn or a stored preference has to
 * travel through the screen's zoom state before it reaches the view. Expected positions rest on
 * one rule: a row is 1.5 times the font size. The helpers turn text offsets into viewport pixels
 * and back, which needs a view that is shown and laid out.
 */
#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "providers/terminal_provider.h"
#include "screens/find/find_bar.h"
#include "screens/find/match_highlight_layer.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_zoom.h"
#include "services/settings_preferences_store.h"
#include "support/screen_fixture.h"
#include "support/terminal_text_model.h"
#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"
#include "view/terminal_view_accessible.h"

using namespace Qt::Literals::StringLiterals;
using testsupport::ScreenFixture;

namespace {

using testsupport::modelWithText;

// A shown view on its own model.
struct ViewFixture {
    // Declared before the view, so it is destroyed after it: the view is built on a raw pointer to
    // this model.
    std::unique_ptr<TerminalProvider> model;
    std::unique_ptr<TerminalView> view;

    ViewFixture(const QString& text, qsizetype cursor = -1) {
        model = modelWithText(text, cursor);
        view = std::make_unique<TerminalView>(model.get());
        view->resize(640, 400);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("terminal view not exposed");
        // Polls while events run, so a test body starts with rows it can measure.
        QTRY_VERIFY(view->isLaidOut());
    }
};

// The viewport point a little right of `offset`'s caret, mid-row: a click
// there places the cursor before that character.
QPoint pointAt(const TerminalView& view, qsizetype offset) {
    // The caret point is in content coordinates. Adding the inset and taking off the scroll values
    // makes it a viewport point; the extra pixel to the right lands inside the character, and half
    // a row down keeps rounding from picking a neighbouring row.
    const QPointF caret = view.caretPoint(offset);
    return QPointF(TerminalView::inset - view.horizontalScrollBar()->value() + caret.x() + 1,
                   TerminalView::inset - view.verticalScrollBar()->value() + caret.y() +
                       view.metrics().lineHeight() / 2)
        .toPoint();
}

// The cursor bar in viewport pixels.
QRect cursorBar(const TerminalView& view) {
    // The cursor rectangle is relative to the view, frame included, while grabs, mouse points and
    // viewport()->rect() start at the viewport's corner.
    return view.cursorRectangle().translated(-view.viewport()->geometry().topLeft());
}

// The text offset at the left of the top row in sight.
qsizetype topOffset(const TerminalView& view) {
    // The hit offset may lie anywhere in its row when the view is scrolled sideways. Going back to
    // the row's start gives a value that names the row alone and can be compared across font
    // sizes.
    const TerminalLineIndex& index = view.lineIndex();
    return index.lineStart(index.lineAt(view.offsetAt(QPoint(TerminalView::inset, 0))));
}

// Gives count + 1 rows, as the prompt at the end has no line break: numberedLines(60) makes 61.
// Latin and Chinese characters share each numbered row, so widths cover both kinds of glyph.
QString numberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += u"line %1 CA1501 PEKSHA 北京 上海\n"_s.arg(i);
    return text + u"> AV PEKSHA/20DEC"_s;
}

// Tops of the rows that hold drawn text, from a grab of the viewport.
QList<int> inkedRowTops(const QImage& image, int left, int right) {
    const QColor background = QColor::fromRgba(TerminalStyles::background);
    QList<int> tops;
    // A top is noted only where an inked pixel row follows a clean one. Ink in rows 5 to 9 and 18
    // to 22 gives {5, 18}; a glyph with a clean gap across its middle would count twice.
    bool inInk = false;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        for (int x = left; x < right && !inked; ++x)
            inked = image.pixelColor(x, y) != background;
        if (inked && !inInk)
            tops << y;
        inInk = inked;
    }
    return tops;
}

} // namespace

class TstTerminalViewZoom : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test; layersFollowTheSize later needs an accessible text
    // interface for the view.
    void initTestCase() { TerminalViewAccessible::install(); }

    // The view measures, lays out and hit-tests at the size it is given,
    // clamped to the range; 13 px keeps the fixed look.
    void metricsFollowTheSize_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::addColumn<qreal>("lineHeight");
        // Row height is 1.5 times the clamped size: 8 gives 12, 13 gives 19.5. A request of 50
        // ends at 32 and one of 3 at 8, so those rows repeat the heights of the limits.
        QTest::newRow("smallest") << 8 << 8 << 12.0;
        QTest::newRow("default") << 13 << 13 << 19.5;
        QTest::newRow("larger") << 20 << 20 << 30.0;
        QTest::newRow("largest") << 32 << 32 << 48.0;
        QTest::newRow("above the range") << 50 << 32 << 48.0;
        QTest::newRow("below the range") << 3 << 8 << 12.0;
    }
    void metricsFollowTheSize() {
        QFETCH(int, requested);
        QFETCH(int, expected);
        QFETCH(qreal, lineHeight);
        // The 300 letters join the prompt row, the last of 61, and make it far wider than the
        // others, so the horizontal scroll range is tested on a real overflow.
        const QString text = numberedLines(60) + u" "_s + QString(300, u'W');
        ViewFixture f(text);
        // Through another size first, so the advances measured there must be dropped.
        f.view->setFontPixels(expected == 20 ? 24 : 20);
        // The view stands at 20 px here, or at 24 px for the row that expects 20, so this call is
        // a real change of size in every row.
        f.view->setFontPixels(requested);
        TerminalView& view = *f.view;
        const TerminalLineIndex& index = view.lineIndex();
        QCOMPARE(view.fontPixels(), expected);
        QCOMPARE(view.metrics().lineHeight(), lineHeight);
        QCOMPARE(index.font().pixelSize(), expected);

        // Every width as a fresh measurement in the same font gives it.
        TerminalLineIndex fresh(TerminalStyles::baseFont(expected));
        fresh.rebuild(text);
        QCOMPARE(index.lineCount(), fresh.lineCount());
        for (qsizetype line = 0; line < index.lineCount(); ++line)
            QCOMPARE(index.lineWidth(line), fresh.lineWidth(line));
        QCOMPARE(index.baseline(), fresh.baseline());
        const QFontMetricsF metrics(TerminalStyles::baseFont(expected));
        // Compares with Qt's own font metrics, because an error shared by both indexes would pass
        // the loop above.
        QVERIFY(qAbs(index.lineWidth(0) -
                     metrics.horizontalAdvance(index.lineText(text, 0).toString())) < 1);

        // Rows, scroll ranges and clicks follow the size.
        QCOMPARE(view.caretPoint(index.lineStart(7)).y(), 7 * lineHeight);
        const int height = view.viewport()->height();
        // A fifth of the viewport stays blank below the last row. With 61 rows at 13 px and a
        // viewport 380 px high, the content is inset + 1189.5 + 76, and the scroll range is that
        // less 380, rounded up so the last fraction can be reached.
        const qreal contentHeight =
            TerminalView::inset + index.lineCount() * lineHeight + height * 0.2;
        QCOMPARE(view.verticalScrollBar()->maximum(), int(std::ceil(contentHeight - height)));
        // The cursor bar's width is added so that a bar standing after the last character of the
        // widest row can still be scrolled into sight whole.
        QCOMPARE(view.horizontalScrollBar()->maximum(),
                 int(std::ceil(index.maxLineWidth() + TerminalStyles::cursorBarWidth -
                               view.horizontalViewportWidth())));
        const qsizetype target = index.lineStart(3) + 12; // in "上海" of row 3
        QCOMPARE(view.offsetAt(pointAt(view, target)), target);
        if (expected == TerminalMetrics::defaultFontPixels) {
            QCOMPARE(view.metrics().cursorBarHeight(), 18.0);
            QCOMPARE(view.verticalScrollBar()->singleStep(), 20);
        }
    }

    // Drawn rows are a row height apart and the glyphs grow with the size.
    void paintedRowsFollowTheSize() {
        // An M has ink from top to bottom without a gap, so each text row makes exactly one run
        // for inkedRowTops.
        ViewFixture f(u"MMMM\nMMMM\nMMMM\nMMMM"_s);
        // The bar's pixels differ from the background too and would be counted as ink.
        f.view->setCursorBarVisible(false);
        QList<int> glyphHeights;
        for (const int pixels : {8, 13, 32}) {
            f.view->setFontPixels(pixels);
            // Distances below are counted in image pixels, so they hold at a device pixel ratio of
            // 1.
            const QImage image = f.view->viewport()->grab().toImage();
            const QList<int> tops = inkedRowTops(image, TerminalView::inset, 200);
            QCOMPARE(tops.size(), 4);
            // Measuring from the first top cancels the inset and the space above the glyphs. At 13
            // px the rows should follow at 19.5, 39 and 58.5, each within a pixel for rounding.
            for (qsizetype i = 1; i < tops.size(); ++i)
                QVERIFY2(qAbs(tops[i] - tops[0] - i * pixels * 1.5) <= 1,
                         qPrintable(u"row %1 at %2 px"_s.arg(i).arg(pixels)));
            int bottom = tops[0];
            // Tests one pixel row at a time: a strip one pixel high yields one top if it holds ink
            // and none if it is clean. The loop stops at the first clean row, so bottom - tops[0]
            // is the glyph height.
            while (inkedRowTops(image.copy(0, bottom, image.width(), 1), TerminalView::inset, 200)
                       .size() == 1)
                ++bottom;
            glyphHeights << bottom - tops[0];
        }
        // 32 / 13 is about 2.5, which leaves room for rounding above the factor of 2.
        QVERIFY2(glyphHeights[1] > glyphHeights[0] && glyphHeights[2] > 2 * glyphHeights[1],
                 qPrintable(u"glyph heights %1 %2 %3"_s.arg(glyphHeights[0])
                                .arg(glyphHeights[1])
                                .arg(glyphHeights[2])));
    }

    // The cursor stays on its character: a bar in sight stays where it was
    // on screen, whole; a reader scrolled back keeps the top row. (At the end
    // of the text the space below the last row is fixed, so there a smaller
    // row moves the bar down by the difference in row height.)
    void cursorStaysOnItsCharacter_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("where");
        QTest::newRow("in at the prompt") << 13 << 20 << "bottom";
        QTest::newRow("out at the prompt") << 13 << 8 << "bottom";
        QTest::newRow("smallest to largest") << 8 << 32 << "bottom";
        QTest::newRow("largest to smallest") << 32 << 8 << "bottom";
        QTest::newRow("in, cursor mid-screen") << 13 << 24 << "middle";
        QTest::newRow("in, cursor scrolled sideways") << 13 << 18 << "sideways";
        QTest::newRow("in, reading history") << 13 << 20 << "history";
        QTest::newRow("out, reading history") << 20 << 10 << "history";
    }
    void cursorStaysOnItsCharacter() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, where);
        QString text = numberedLines(200);
        text.insert(text.indexOf(u"line 150 "_s), QString(300, u'Q') + u" tail\n"_s);
        // Read after the insertion, which adds 306 characters in front of the prompt.
        qsizetype cursor = text.size();
        // The middle case puts the cursor before the 1 of "120"; the sideways case puts it among
        // the inserted letters with 260 of them to its left, so the view must scroll to show it.
        if (where == u"middle")
            cursor = text.indexOf(u"line 120 "_s) + 5;
        else if (where == u"sideways")
            cursor = text.indexOf(u" tail"_s) - 40;
        ViewFixture f(text, cursor);
        TerminalView& view = *f.view;
        view.setFontPixels(from);
        QScrollBar* vertical = view.verticalScrollBar();
        QScrollBar* horizontal = view.horizontalScrollBar();
        // The cursor is at the end of the text here, so halfway up the range it is out of sight.
        if (where == u"history") {
            vertical->setValue(vertical->maximum() / 2);
        } else {
            const qreal caretY = view.caretPoint(cursor).y();
            vertical->setValue(int(caretY - view.viewport()->height() * 0.5));
            if (where == u"bottom")
                vertical->setValue(vertical->maximum());
            // A caret in the left half gives a negative value, which the scroll bar clamps to 0.
            horizontal->setValue(int(view.caretPoint(cursor).x()) -
                                 view.horizontalViewportWidth() / 2);
        }
        const QRect before = cursorBar(view);
        const bool atLeftEdge = horizontal->value() == 0;
        const qsizetype topBefore = topOffset(view);
        const bool inSight = view.viewport()->rect().contains(before);
        // Guards the set-up: a wrong scroll position would otherwise send a case into the other
        // branch below and still pass.
        QCOMPARE(inSight, where != u"history");

        view.setFontPixels(to);
        QCOMPARE(view.fontPixels(), to);
        QCOMPARE(f.model->cursorOffset(), cursor);
        const QRect after = cursorBar(view);
        if (inSight) {
            QVERIFY2(view.viewport()->rect().contains(after), "the cursor is in sight");
            // Going from 13 to 8 px at the end of the text allows 5 * 1.5 + 1 = 8.5 pixels; other
            // cases get one pixel for rounding.
            const qreal allowed = where == u"bottom" && to < from ? (from - to) * 1.5 + 1 : 1;
            QVERIFY2(qAbs(after.top() - before.top()) <= allowed,
                     qPrintable(u"bar moved from %1 to %2"_s.arg(before.top()).arg(after.top())));
            // A text at the left edge stays there.
            QCOMPARE(horizontal->value() == 0, atLeftEdge);
            // Hit testing agrees with where the bar is drawn.
            QCOMPARE(view.offsetAt(QPoint(after.left() + 1, after.center().y())), cursor);
        } else {
            // The scroll value itself may change with the row height; what must stay is the row it
            // shows first.
            QCOMPARE(topOffset(view), topBefore);
        }
    }

    // The zoom keys reach the view through the screen's bindings.
    void keysZoomTheView_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("expected");
        QTest::newRow("Ctrl+=") << QList<int>{Qt::Key_Equal} << 14;
        QTest::newRow("Ctrl++") << QList<int>{Qt::Key_Plus} << 14;
        QTest::newRow("Ctrl+-") << QList<int>{Qt::Key_Minus} << 12;
        // Parentheses matter: they make three copies of the key, while braces would make a list of
        // the two numbers 3 and Key_Equal.
        QTest::newRow("Ctrl+= three times") << QList<int>(3, Qt::Key_Equal) << 16;
        QTest::newRow("Ctrl+0 after Ctrl+=")
            << QList<int>{Qt::Key_Equal, Qt::Key_Equal, Qt::Key_0} << 13;
    }
    void keysZoomTheView() {
        QFETCH(QList<int>, keys);
        QFETCH(int, expected);
        ScreenFixture fixture;
        QVERIFY(fixture.start());
        fixture.setText(numberedLines(10));
        for (const int key : keys)
            fixture.press(Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(fixture.view()->fontPixels(), expected);
        QCOMPARE(fixture.view()->lineIndex().font().pixelSize(), expected);
        // The key must be used up by the zoom and not typed into the terminal as text.
        QVERIFY(!fixture.model()->terminalContent().endsWith(u"="_s));
    }

    // Ctrl+wheel zooms, up is larger, and does not scroll; a plain wheel scrolls.
    void ctrlWheelZooms_data() {
        QTest::addColumn<QList<int>>("turns");
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("expected");
        // A turn is an angle delta, where 120 is one notch of a usual wheel. Two turns of 60 make
        // one step; 60, -60, 60 runs through 60, 0, 60 and never reaches a notch, so the size
        // stays 13.
        QTest::newRow("one notch up") << QList<int>{120} << true << 14;
        QTest::newRow("one notch down") << QList<int>{-120} << true << 12;
        QTest::newRow("two notches at once") << QList<int>{240} << true << 15;
        QTest::newRow("half notches add up") << QList<int>{60, 60} << true << 14;
        QTest::newRow("half notches back and forth") << QList<int>{60, -60, 60} << true << 13;
        QTest::newRow("plain wheel") << QList<int>{120} << false << 13;
    }
    void ctrlWheelZooms() {
        QFETCH(QList<int>, turns);
        QFETCH(bool, control);
        QFETCH(int, expected);
        ScreenFixture fixture;
        QVERIFY(fixture.start());
        fixture.setText(numberedLines(200));
        QVERIFY(fixture.waitFrames(2));
        TerminalView* view = fixture.view();
        QScrollBar* vertical = view->verticalScrollBar();
        // At the bottom there is room to scroll up, so the plain wheel case can show a smaller
        // value.
        vertical->setValue(vertical->maximum());
        const QRect barBefore = cursorBar(*view);
        const int valueBefore = vertical->value();
        const QPoint at = view->viewport()->rect().center();
        for (const int turn : turns) {
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, turn),
                              Qt::NoButton, control ? Qt::ControlModifier : Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Delivered synchronously, so the size can be checked straight after the loop.
            QApplication::sendEvent(view->viewport(), &wheel);
        }
        QCOMPARE(view->fontPixels(), expected);
        QCOMPARE(fixture.state()->terminalZoom()->fontPixels(), expected);
        if (control) {
            // (A smaller row at the end of the text moves the bar down by the difference.)
            QVERIFY2(qAbs(cursorBar(*view).top() - barBefore.top()) <= 3,
                     "the text did not scroll");
        } else {
            QVERIFY(vertical->value() < valueBefore);
        }
    }

    // The find marks, the accessible rectangles and the input method's cursor
    // rectangle all take the row height of the present size.
    void layersFollowTheSize() {
        ScreenFixture fixture;
        QVERIFY(fixture.start());
        fixture.setText(u"> AV PEK\nCA1501 PEKSHA\nMU5101 PEKSHA\n> "_s);
        // Set on the screen's zoom state rather than on the view, so the next check also proves
        // that the view follows it.
        fixture.state()->terminalZoom()->setFontPixels(20);
        TerminalView* view = fixture.view();
        QCOMPARE(view->fontPixels(), 20);
        const qreal lineHeight = view->metrics().lineHeight();
        // Maps content points to viewport points. It is taken before the search, so the
        // comparisons below also need the search to leave the scroll position alone.
        const QPointF origin(TerminalView::inset - view->horizontalScrollBar()->value(),
                             TerminalView::inset - view->verticalScrollBar()->value());

        fixture.press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(fixture.state()->findBar()->field(), u"PEK"_s);
        auto* layer = view->findChild<MatchHighlightLayer*>();
        QVERIFY(layer);
        const auto marks = layer->visibleMatchRects();
        QCOMPARE(marks.size(), 3);
        // The second match starts at 16: the first row and its line break take offsets 0 to 8, and
        // "CA1501 " takes 9 to 15. It ends before offset 19, whose caret marks the right edge.
        QCOMPARE(marks[1].first.topLeft(), view->caretPoint(16) + origin);
        QCOMPARE(marks[1].first.height(), lineHeight);
        QCOMPARE(marks[1].first.right(), (view->caretPoint(19) + origin).x());

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
        QVERIFY(accessible && accessible->textInterface());
        const QRect cell = accessible->textInterface()->characterRect(16);
        // Accessible rectangles are in whole screen pixels, hence the mapping to global
        // coordinates and the small tolerances.
        const QPoint cellTop =
            view->viewport()->mapToGlobal((view->caretPoint(16) + origin).toPoint());
        QVERIFY(qAbs(cell.top() - cellTop.y()) <= 1);
        QVERIFY(qAbs(cell.height() - lineHeight) <= 1.5);
        QCOMPARE(accessible->textInterface()->offsetAtPoint(cell.center()), 16);

        const QRect imCursor = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QCOMPARE(imCursor, view->cursorRectangle());
        QVERIFY(qAbs(imCursor.height() - view->metrics().cursorBarHeight()) <= 1.5);
        QCOMPARE(view->inputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(), 20);
    }

    // The size kept in a real settings file is applied at the next start,
    // and a change is written back to it.
    void storedSizeAppliedAtStart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("kept size") << "20" << 20;
        QTest::newRow("smallest") << "8" << 8;
        QTest::newRow("nothing kept") << "" << 13;
        // A stored value outside the range falls back to the default of 13, whereas setFontPixels
        // would clamp 99 to 32.
        QTest::newRow("out of range") << "99" << 13;
    }
    void storedSizeAppliedAtStart() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // Declared before the fixture, so the folder outlasts the store that writes into it.
        QTemporaryDir folder;
        const QString ini = folder.filePath(u"prefs.ini"_s);
        if (!stored.isEmpty()) {
            // The inner scope ends this object, which writes the value to disk before the store
            // opens the same file. An empty string leaves the key absent.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(TerminalZoom::preferenceKey, stored);
        }
        ScreenFixture fixture;
        // Must be set before start(), so the screen reads its size from this file.
        fixture.preferences = std::make_shared<SettingsPreferencesStore>(ini);
        QVERIFY(fixture.start());
        fixture.setText(numberedLines(5));
        QTRY_COMPARE(fixture.view()->fontPixels(), expected);
        QCOMPARE(fixture.view()->lineIndex().font().pixelSize(), expected);
        QCOMPARE(fixture.view()->caretPoint(fixture.view()->lineIndex().lineStart(2)).y(),
                 2 * expected * 1.5);

        fixture.press(Qt::Key_Equal, Qt::ControlModifier);
        const int larger = fixture.view()->fontPixels();
        QVERIFY(larger > expected);
        // Polled because the write may come after the key press has returned.
        QTRY_COMPARE(
            QSettings(ini, QSettings::IniFormat).value(TerminalZoom::preferenceKey).toString(),
            QString::number(larger));
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstTerminalViewZoom)
#include "tst_terminal_view_zoom.moc"
