/*
 * Tests the terminal view from outside: its caret geometry, colours, scrolling, selection, links,
 * tooltips and repainting. A test builds a fixture with a model and a shown view, acts through
 * model edits or synthetic Qt events, then checks offsets, signals or pixels. Pixels come from two
 * sources: a fresh off-screen paint of the viewport, and a grab of the window as it stands on the
 * screen; comparing them shows whether partial repaints left anything stale. Offsets count UTF-16
 * units from the start of the whole text, while points are in viewport pixels and include the
 * inset. The two scroll strip tests lay out their own window instead of using the fixture.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_scroll_strip.h"
#include "support/terminal_text_model.h"
#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"

using namespace Qt::Literals::StringLiterals;
using Selection = std::optional<std::pair<qsizetype, qsizetype>>;

namespace {

// Line n, counted from 0, starts at inset + n * kLine in an unscrolled viewport. The value may be
// fractional, so helpers that need whole pixels have to round it.
constexpr qreal kLine = TerminalStyles::lineHeight;

using testsupport::modelWithText;

// A shown view on a model, sized like a small window.
struct Fixture {
    // Declared before the view, which is built on a raw pointer to it. Members are destroyed in
    // reverse order, so the view goes first and never outlives its model.
    std::unique_ptr<TerminalProvider> model;
    std::unique_ptr<TerminalView> view;

    // The cursor is an offset into the text. The size is set before the view is shown, so the
    // first layout already uses the final width and height that scroll ranges and pixel positions
    // depend on.
    Fixture(const QString& text, qsizetype cursor, QSize size = {640, 400}) {
        model = modelWithText(text, cursor);
        view = std::make_unique<TerminalView>(model.get());
        view->resize(size);
        view->show();
        // Without an exposed window there are no paints to observe, so the whole run is aborted
        // here rather than letting later pixel checks fail one by one.
        if (!QTest::qWaitForWindowExposed(view.get())) {
            qFatal("terminal view not exposed");
        }
        // Exposure alone does not promise a finished layout. The event loop runs until the view
        // reports one, because caret points and scroll ranges are read from it.
        QTRY_VERIFY(view->isLaidOut());
    }

    QWidget* viewport() const { return view->viewport(); }

    // Viewport point inside the character cell that starts at `offset`.
    QPoint pointAt(qsizetype offset) const {
        // The caret point is relative to the text, so the inset is added. Two pixels to the right
        // and half a line down land inside the cell rather than on its edge. No scroll position is
        // subtracted: the result holds only while the view is unscrolled. For an offset at a
        // line's end the point lies just behind the last character.
        const QPointF caret = view->caretPoint(offset);
        return QPointF(TerminalView::inset + caret.x() + 2,
                       TerminalView::inset + caret.y() + kLine / 2)
            .toPoint();
    }

    // Delivers the event synchronously, so its effects can be checked right after the call.
    // `button` is the button that changed and `buttons` are those held afterwards: a left press
    // passes left and left, a move passes none and left, a release passes left and none.
    void mouse(QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons buttons) const {
        QMouseEvent event(type, QPointF(position), viewport()->mapToGlobal(QPointF(position)),
                          button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }

    // Goes through the halfway point, so the view has to cope with an intermediate position before
    // the final one. The order of the arguments matters: `from` becomes the fixed end of the
    // selection, also when it lies behind `to`.
    void drag(QPoint from, QPoint to) const {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Press and release share one point with no move between them, which sets a tap apart from a
    // drag.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) const {
        mouse(QEvent::MouseButtonPress, at, button, button);
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

    // Renders the viewport anew instead of reading the screen, so it shows what a full paint would
    // draw even if the window itself is out of date. Image pixels equal viewport pixels only at a
    // device pixel ratio of 1.
    QImage image() const { return viewport()->grab().toImage(); }
};

// Records the regions the viewport repaints.
class PaintRecorder : public QObject {
public:
    // Records only paints that come after construction. Build it once the fixture has settled, or
    // the first full paint counts as damage.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    // The union of the painted regions since construction or since a test last emptied it;
    // separate paints can't be told apart.
    QRegion painted;

protected:
    // A filter sees the event before the widget does. Returning false passes it on; returning true
    // would swallow the paint and leave the viewport undrawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Both edges are inclusive, as QRect's bottom() and right() name the last row and column. Pixels
// outside the image are skipped, so an area wholly outside it yields false.
bool anyPixel(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y) && test(image.pixelColor(x, y))) {
                return true;
            }
        }
    }
    return false;
}

// The band of one text row, starting at the inset; `width` counts from there, not from the
// viewport's edge. The top is cut to a whole pixel, and the view must not be scrolled vertically.
QRect rowBand(int row, int width) {
    return QRect(TerminalView::inset, TerminalView::inset + int(row * kLine), width, int(kLine));
}

} // namespace

// Qt Test runs each test slot, and a slot with a partner named `_data` runs once per row of that
// partner, fetching the columns by name. Each test builds its own view and model, so what carries
// over between tests is application-wide state such as loaded fonts and the tooltip.
class TestTerminalView : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them. Caret positions are
    // checked against this font's metrics, and some tests use fixed pixel distances, so a
    // substitute font would make them fail for reasons unrelated to the view.
    void initTestCase() {
        if (!QFontInfo(TerminalStyles::baseFont()).family().contains(u"JetBrains"_s)) {
            QFontDatabase::addApplicationFont(
                u"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf"_s);
        }
        QVERIFY(QFontInfo(TerminalStyles::baseFont()).family().contains(u"JetBrains"_s));
    }

    // Offsets outside the text are expected to be clamped, not rejected: in the text of 8
    // characters, 99 acts as 8 and -7 as 0. A line feed as the last character opens one more,
    // empty line.
    void caretGeometry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<qsizetype>("expectedLine");
        QTest::addColumn<QString>("textBefore"); // the line's text left of the caret

        QTest::newRow("empty text") << QString() << qsizetype(0) << qsizetype(0) << QString();
        QTest::newRow("empty text, offset beyond")
            << QString() << qsizetype(9) << qsizetype(0) << QString();
        QTest::newRow("behind a trailing line feed")
            << u"> AV\n"_s << qsizetype(5) << qsizetype(1) << QString();
        QTest::newRow("before the trailing line feed")
            << u"> AV\n"_s << qsizetype(4) << qsizetype(0) << u"> AV"_s;
        QTest::newRow("beyond the end")
            << u"ab\n> xyz"_s << qsizetype(99) << qsizetype(1) << u"> xyz"_s;
        QTest::newRow("before the start")
            << u"ab\n> xyz"_s << qsizetype(-7) << qsizetype(0) << QString();
        // The third line starts at offset 4, so offset 9 has five characters of that line before
        // it: "DS# F".
        QTest::newRow("third line middle")
            << u"a\nb\nDS# FA Y0"_s << qsizetype(9) << qsizetype(2) << u"DS# F"_s;
        QTest::newRow("after Chinese text")
            << u"> 查询航班"_s << qsizetype(4) << qsizetype(0) << u"> 查询"_s;
    }

    void caretGeometry() {
        QFETCH(QString, text);
        QFETCH(qsizetype, offset);
        QFETCH(qsizetype, expectedLine);
        QFETCH(QString, textBefore);
        Fixture f(text, 0);
        const QPointF caret = f.view->caretPoint(offset);
        // Compared exactly, because y is a plain multiple of the line height. The x below gets a
        // tolerance of one pixel, since it is held against a width measured separately through
        // font metrics.
        QCOMPARE(caret.y(), expectedLine * kLine);
        const qreal expectedX =
            QFontMetricsF(TerminalStyles::baseFont()).horizontalAdvance(textBefore);
        QVERIFY2(std::abs(caret.x() - expectedX) < 1.0,
                 qPrintable(u"x %1, expected %2"_s.arg(caret.x()).arg(expectedX)));
        // Any other text is laid out the same way.
        QCOMPARE(TerminalView::caretPointIn(text, offset), caret);
    }

    // The samples pin the bar from two sides: it covers (13, 20), but neither (15, 20) to its
    // right nor (13, 10) above it.
    void emptyScreenShowsOnlyTheCursorBar() {
        Fixture f(QString(), 0);
        const QImage image = f.image();
        QCOMPARE(image.pixelColor(13, 20).rgba(), TerminalStyles::cursorBar);
        QCOMPARE(image.pixelColor(15, 20).rgba(), TerminalStyles::background);
        QCOMPARE(image.pixelColor(13, 10).rgba(), TerminalStyles::background);
        QCOMPARE(image.pixelColor(300, 200).rgba(), TerminalStyles::background);

        f.view->setCursorOpacity(0);
        QCOMPARE(f.image().pixelColor(13, 20).rgba(), TerminalStyles::background);
        // Opacity goes back to 1 before the bar is hidden, so the next check can pass only through
        // the visibility switch and not through an opacity still at 0.
        f.view->setCursorOpacity(1);
        f.view->setCursorBarVisible(false);
        QCOMPARE(f.image().pixelColor(13, 20).rgba(), TerminalStyles::background);
        f.view->setCursorBarVisible(true);
        QCOMPARE(f.image().pixelColor(13, 20).rgba(), TerminalStyles::cursorBar);
    }

    // The cursor bar is hidden because its own colour could satisfy one of the tests below. The
    // absent colours matter too: a command line must not fall back to the green of plain text, and
    // a plain line must not pick up the yellow of a highlighted code.
    void linesAreColouredByTheirRules() {
        Fixture f(u"> AVPEKSHA\nERROR: failed\nDS# FA\nplain"_s, 0);
        f.view->setCursorBarVisible(false);
        const QImage image = f.image();
        const int width = 200;
        // Antialiasing mixes the text colour with the background, so glyph colours are matched by
        // wide ranges. The code background further down is a flat fill and is matched within 3
        // steps per channel.
        auto cyan = [](QColor c) { return c.red() < 40 && c.green() > 120 && c.blue() > 140; };
        auto red = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 90; };
        auto yellow = [](QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() < 100; };
        auto green = [](QColor c) { return c.red() < 40 && c.green() > 150 && c.blue() < 60; };
        auto codeBackground = [](QColor c) {
            return std::abs(c.red() - 94) <= 3 && std::abs(c.green() - 41) <= 3 &&
                   std::abs(c.blue() - 37) <= 3;
        };
        QVERIFY(anyPixel(image, rowBand(0, width), cyan));
        QVERIFY(!anyPixel(image, rowBand(0, width), green));
        QVERIFY(anyPixel(image, rowBand(1, width), red));
        QVERIFY(anyPixel(image, rowBand(2, width), yellow));
        QVERIFY(anyPixel(image, rowBand(2, width), codeBackground));
        QVERIFY(anyPixel(image, rowBand(2, width), green));
        QVERIFY(anyPixel(image, rowBand(3, width), green));
        QVERIFY(!anyPixel(image, rowBand(3, width), yellow));
    }

    // Two lines for 301 characters and a line feed's worth of text would not show much by
    // themselves; the caret at the long line's end, still at y 0, proves that the line continues
    // sideways.
    void longLinesAreNotWrapped() {
        const QString longLine = QString(300, u'X');
        Fixture f(longLine + u"\nshort"_s, 0);
        QCOMPARE(f.view->lineIndex().lineCount(), 2);
        QCOMPARE(f.view->caretPoint(longLine.size()).y(), 0.0);
        // The horizontal view ends at the widest line's end and the cursor
        // bar behind it.
        QScrollBar* bar = f.view->horizontalScrollBar();
        // Rounded up because a scroll bar holds whole pixels: cutting off the fraction would leave
        // the last part of the cursor bar out of reach.
        QCOMPARE(bar->maximum(),
                 int(std::ceil(f.view->lineIndex().maxLineWidth() + TerminalStyles::cursorBarWidth -
                               f.view->horizontalViewportWidth())));
    }

    // A cursor behind the last character of the widest line is drawn whole,
    // not cut off by the edge of the text's area.
    void cursorAtTheEndOfTheWidestLineIsShown() {
        const QString longLine = QString(300, u'X');
        Fixture f(u"short\n"_s + longLine, 6 + longLine.size());
        f.view->horizontalScrollBar()->setValue(f.view->horizontalScrollBar()->maximum());
        const QImage image = f.image();
        const QRect row = rowBand(1, f.view->horizontalViewportWidth());
        int barColumns = 0;
        // Counts the bar's columns along the middle of the row. A bar clipped at the right edge
        // would give fewer than its full width.
        for (int x = row.left(); x <= row.right(); ++x) {
            barColumns += image.pixelColor(x, row.center().y()).rgba() == TerminalStyles::cursorBar;
        }
        QCOMPARE(barColumns, int(TerminalStyles::cursorBarWidth));
    }

    // The text can always be moved a little sideways, also when it fits.
    void horizontalScrollAlwaysHasRoom() {
        Fixture f(u"> AV"_s, 0);
        QScrollBar* bar = f.view->horizontalScrollBar();
        // The short text fits the window, yet the range is twice the inset instead of 0.
        QCOMPARE(bar->maximum(), 2 * TerminalView::inset);
        QWheelEvent wheel(QPointF(50, 50), f.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(-240, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.viewport(), &wheel);
        QCOMPARE(bar->value(), bar->maximum()); // hard stop at the end
        // The first event scrolls sideways directly; this one is a vertical wheel turn with Shift
        // held, which the view has to treat as horizontal. It turns further than the way back is
        // long, so the bar must stop at 0.
        QWheelEvent back(QPointF(50, 50), f.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                         QPoint(0, 480), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.viewport(), &back);
        QCOMPARE(bar->value(), 0);
    }

    void verticalRangeLeavesTheBottomBand_data() {
        QTest::addColumn<double>("fraction");
        QTest::newRow("desktop") << 0.2;
        QTest::newRow("on-screen keyboard") << 0.05;
    }

    void verticalRangeLeavesTheBottomBand() {
        QFETCH(double, fraction);
        QString text;
        for (int i = 0; i < 100; ++i) {
            text += u"line %1\n"_s.arg(i);
        }
        Fixture f(text, 0);
        f.view->setBottomInsetFraction(fraction);
        const int height = f.viewport()->height();
        // Each of the 100 lines ends in a line feed, so an empty line follows and 101 are laid
        // out. The band is a share of the viewport's height: at 400 px, a fraction of 0.2 adds 80
        // px below the text and 0.05 adds 20 px.
        const qreal content = TerminalView::inset + 101 * kLine + height * fraction;
        QCOMPARE(f.view->verticalScrollBar()->maximum(), int(std::ceil(content - height)));
    }

    void scrollStripFollowsTheView() {
        // Declared before the window, which owns the view once the layout has taken it in. The
        // window is therefore destroyed first, while the model still exists.
        auto model = modelWithText(QString(400, u'W'), 0);
        QWidget area;
        auto* column = new QVBoxLayout(&area);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* view = new TerminalView(model.get());
        auto* strip = new TerminalScrollStrip(view->horizontalScrollBar());
        column->addWidget(view, 1);
        column->addWidget(strip);
        area.resize(500, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        QCOMPARE(strip->height(), 14);
        QScrollBar* bar = strip->scrollBar();
        QCOMPARE(bar->height(), 6);
        QCOMPARE(bar->geometry().left(), 12);
        // right() names the last column inside the rectangle, hence the extra -1. At a width of
        // 500 the bar runs from column 12 to 487, which leaves 12 px free on both sides; bottom()
        // in the next check works the same way.
        QCOMPARE(bar->geometry().right(), area.width() - 12 - 1);
        QCOMPARE(strip->height() - bar->geometry().bottom() - 1, 4);
        QCOMPARE(bar->maximum(), view->horizontalScrollBar()->maximum());
        QVERIFY(bar->isVisible());

        // Checks both directions in turn. Each value differs from the one before, so a bar that
        // failed to follow would still hold the old number.
        bar->setValue(100);
        QCOMPARE(view->horizontalScrollBar()->value(), 100);
        view->horizontalScrollBar()->setValue(40);
        QCOMPARE(bar->value(), 40);
    }

    // QScrollBar has a signal for a changed range but none for a changed page step. With the range
    // unchanged, a strip relying on that signal alone would keep a thumb of the old length.
    void scrollStripThumbFollowsAResizeThatKeepsTheRange() {
        // Short lines: the range stays the inset slack whatever the width, only
        // the page step changes with it.
        auto model = modelWithText(QStringLiteral("> DA"), 0);
        QWidget area;
        auto* column = new QVBoxLayout(&area);
        column->setContentsMargins(0, 0, 0, 0);
        auto* view = new TerminalView(model.get());
        auto* strip = new TerminalScrollStrip(view->horizontalScrollBar());
        column->addWidget(view, 1);
        column->addWidget(strip);
        area.resize(300, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const int range = view->horizontalScrollBar()->maximum();

        area.resize(900, 300);
        // The page step is the viewport's width less 24 px, so 876 for a viewport of 900. The
        // check waits because the layout may pass the new size on only after resize() has
        // returned.
        QTRY_COMPARE(view->horizontalScrollBar()->pageStep(), view->viewport()->width() - 24);
        QCOMPARE(view->horizontalScrollBar()->maximum(), range);
        QCOMPARE(strip->scrollBar()->pageStep(), view->horizontalScrollBar()->pageStep());
    }

    void dragSelectsOffsetsIntoTheText_data() {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::newRow("forwards on one line") << qsizetype(2) << qsizetype(6);
        QTest::newRow("backwards") << qsizetype(6) << qsizetype(2);
        QTest::newRow("across lines") << qsizetype(3) << qsizetype(16);
    }

    void dragSelectsOffsetsIntoTheText() {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        Fixture f(u"> AVPEKSHA\n中文 DS# FA\nlast"_s, 0);
        // How many changes a drag reports is left open, as it consists of several events; the test
        // asks for at least one.
        QSignalSpy changed(f.view.get(), &TerminalView::selectionChanged);
        QSignalSpy tapped(f.view.get(), &TerminalView::primaryTapped);
        f.drag(f.pointAt(from), f.pointAt(to));
        QCOMPARE(f.view->selection(), (Selection{{from, to}}));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(tapped.count(), 0); // a drag is no tap

        f.view->clearSelection();
        QCOMPARE(f.view->selection(), Selection());
    }

    void selectionIsDrawn() {
        Fixture f(u"AAAAAAAAAA\nBBBB"_s, 0);
        f.view->setCursorBarVisible(false);
        auto selected = [](QColor c) { return c.green() > 60 && c.red() < 40 && c.blue() < 40; };
        const QRect cell(TerminalView::inset + 20, TerminalView::inset + 1, 1, 1);
        QVERIFY(!anyPixel(f.image(), QRect(200, 12, 10, 17), selected));
        f.drag(f.pointAt(0), f.pointAt(10));
        // Between glyphs the selection colour over the background shows.
        const QColor expected = QColor::fromRgba(0xFF127812); // 0x6600FF00 over 0xFF1E1E1E
        // The overlay's alpha 0x66 is 0.4 of full. Over the background's 30 per channel, green
        // becomes 0.4 * 255 + 0.6 * 30 = 120 (0x78), while red and blue become 0.6 * 30 = 18
        // (0x12). The sample lies one pixel below the row's top to stay clear of the letters.
        const QColor got = f.image().pixelColor(cell.topLeft());
        QVERIFY2(std::abs(got.green() - expected.green()) < 8,
                 qPrintable(got.name(QColor::HexArgb)));
    }

    void clickReportsACollapsedSelection_data() {
        QTest::addColumn<QPoint>("offsetFromEnd"); // pixels right of the line's end
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<qsizetype>("expected");
        QTest::newRow("on a character") << QPoint(-20, 0) << qsizetype(0) << qsizetype(2);
        QTest::newRow("behind the end of a line") << QPoint(200, 0) << qsizetype(0) << qsizetype(4);
        QTest::newRow("below the last line") << QPoint(50, 200) << qsizetype(1) << qsizetype(13);
    }

    void clickReportsACollapsedSelection() {
        QFETCH(QPoint, offsetFromEnd);
        QFETCH(qsizetype, line);
        QFETCH(qsizetype, expected);
        Fixture f(u"> AV\n> second"_s, 0);
        QSignalSpy tapped(f.view.get(), &TerminalView::primaryTapped);
        const qsizetype lineEnd = f.view->lineIndex().lineEnd(line);
        const QPoint at = f.pointAt(lineEnd) + offsetFromEnd;
        // The first case aims 20 px left of the end: two characters back.
        f.click(at);
        // A click leaves a selection whose two ends are equal. That is not the same as no
        // selection, which is an empty optional.
        QCOMPARE(f.view->selection(), (Selection{{expected, expected}}));
        QCOMPARE(tapped.count(), 1);
    }

    void doubleClickSelectsAWord() {
        Fixture f(u"> AVPEKSHA now"_s, 0);
        const QPoint at = f.pointAt(4);
        f.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        f.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // Qt sends the double click in place of the second press, so the sequence is press,
        // release, double click, release. The point lies in the middle of the word, which spans
        // offsets 2 to 10, so the selection has to grow both ways.
        f.mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        f.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.view->selection(), (Selection{{2, 10}}));
    }

    // Where an address ends is part of the test: a closing parenthesis is not taken in. In a
    // markdown link the label can be tapped but the address behind it can't.
    void linkTapOpensTheAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("tapAt");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare address")
            << u"see https://a.com/x) now"_s << qsizetype(8) << u"https://a.com/x"_s;
        QTest::newRow("markdown label")
            << u"[官网](https://b.cn/p)"_s << qsizetype(1) << u"https://b.cn/p"_s;
        QTest::newRow("markdown address is no link")
            << u"[官网](https://b.cn/p)"_s << qsizetype(8) << QString();
        // The first scheme has nothing behind it and forms no link, yet the search has to go on:
        // the real address starts at offset 9 and the tap falls on 12.
        QTest::newRow("address after an empty one")
            << u"https://)https://b.cn"_s << qsizetype(12) << u"https://b.cn"_s;
        QTest::newRow("plain text") << u"> AV"_s << qsizetype(2) << QString();
    }

    void linkTapOpensTheAddress() {
        QFETCH(QString, text);
        QFETCH(qsizetype, tapAt);
        QFETCH(QString, url);
        Fixture f(text, 0);
        QSignalSpy activated(f.view.get(), &TerminalView::linkActivated);
        QSignalSpy tapped(f.view.get(), &TerminalView::primaryTapped);
        QCOMPARE(f.view->linkAt(f.pointAt(tapAt)), url);

        // A real hover without a button; the pointer's shape is awaited because the move may reach
        // the view through the event loop.
        QTest::mouseMove(f.viewport(), f.pointAt(tapAt));
        QTRY_COMPARE(f.viewport()->cursor().shape(),
                     url.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);

        f.click(f.pointAt(tapAt));
        QCOMPARE(activated.count(), url.isEmpty() ? 0 : 1);
        if (!url.isEmpty()) {
            QCOMPARE(activated.first().first().toString(), url);
            QCOMPARE(f.view->selection(), Selection());
        }
        // A tap is reported in every row, links included, so opening a link does not replace the
        // tap signal. Only the selection differs: a link leaves none behind.
        QCOMPARE(tapped.count(), 1);
    }

    void linkTapReportsTheShownText() {
        Fixture f(u"[https://bank.example/refund](https://evil.example/x)"_s, 0);
        QSignalSpy activated(f.view.get(), &TerminalView::linkActivated);
        f.click(f.pointAt(3));
        QCOMPARE(activated.count(), 1);
        // The signal carries the real target first and the label second. Here the label itself
        // looks like an address to a different host, so a receiver that mixed up the two would
        // show or open the wrong one.
        QCOMPARE(activated.first().at(0).toString(), u"https://evil.example/x"_s);
        QCOMPARE(activated.first().at(1).toString(), u"https://bank.example/refund"_s);
    }

    void hoverShowsTheRealTarget_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("hoverAt");
        QTest::addColumn<QString>("tip");
        QTest::newRow("markdown label shows its target")
            << u"[https://bank.example/refund](https://evil.example/x)"_s << qsizetype(3)
            << u"https://evil.example/x"_s;
        // The host's first letter is the Cyrillic U+0430, which looks like a Latin "a". The tip
        // shows the encoded host, where the difference can be seen.
        QTest::newRow("IDN host in punycode") << u"see https://\u0430pple.com/ now"_s
                                              << qsizetype(8) << u"https://xn--pple-43d.com/"_s;
        QTest::newRow("plain text has no tip") << u"> AV PEKSHA"_s << qsizetype(3) << QString();
        // The hover offsets are searched for in the string, so they stay right if its columns
        // move. Adding 1 or 3 puts the pointer inside a token rather than on its first character.
        const QString flight = u" 1-  CZ3249  PEKSHA 0639 0808   320 0 G  E DS# Y4 FA"_s;
        QTest::newRow("class code: its seats")
            << flight << flight.indexOf(u"Y4") << u"Y 舱：4 座"_s;
        QTest::newRow("class A: nine or more")
            << flight << flight.indexOf(u"FA") << u"F 舱：9 座或以上"_s;
        QTest::newRow("airline of a flight")
            << flight << flight.indexOf(u"CZ3249") + 3 << u"中国南方航空"_s;
        QTest::newRow("airport pair")
            << flight << flight.indexOf(u"PEKSHA") + 1 << u"北京首都国际机场 – 上海虹桥国际机场"_s;
        const QString segment = u" 2.  3U1406 Y   TH07JAN  PEKCAN HX1   0652 0937  E"_s;
        QTest::newRow("status: its meaning")
            << segment << segment.indexOf(u"HX1") + 1 << u"HX 已被航空公司取消"_s;
        QTest::newRow("element: its action") << segment << qsizetype(1) << u"第 2 项，取消"_s;
    }

    void hoverShowsTheRealTarget() {
        QFETCH(QString, text);
        QFETCH(qsizetype, hoverAt);
        QFETCH(QString, tip);
        Fixture f(text, 0);
        const QPoint at = f.pointAt(hoverAt);
        // Sent directly, so the test does not have to wait for the delay that Qt puts before a
        // tooltip.
        QHelpEvent help(QEvent::ToolTip, at, f.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.viewport(), &help);
        if (tip.isEmpty()) {
            QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
            return;
        }
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        // The tooltip belongs to the application, not to this view; left standing, it could be
        // taken for the answer to a later row.
        QToolTip::hideText();
    }

    void rightButtonReleaseReportsTheGlobalPosition() {
        Fixture f(u"> AV"_s, 0);
        QSignalSpy released(f.view.get(), &TerminalView::secondaryReleased);
        f.drag(f.pointAt(0), f.pointAt(3));
        const QPoint at(40, 30);
        // The click lands away from the drag's end on purpose: a right button press must neither
        // move nor collapse the selection. The position is reported in global coordinates, ready
        // for placing a popup.
        f.click(at, Qt::RightButton);
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.first().first().toPoint(), f.viewport()->mapToGlobal(at));
        QCOMPARE(f.view->selection(), (Selection{{0, 3}})); // kept for the menu's copy
    }

    // A typed character repaints its row and the cursor, nothing else.
    void typingRepaintsOnlyTheDamagedRow() {
        QString text;
        for (int i = 0; i < 15; ++i) {
            text += u"%1 CA1501 PEK SHA\n"_s.arg(i);
        }
        text += u"> AV"_s;
        Fixture f(text, text.size());
        // Installed after the fixture has shown itself, so the damage measured starts with the
        // typed character.
        PaintRecorder recorder(f.viewport());
        f.model->insertAtCursor(u"P"_s);
        QTRY_VERIFY(!recorder.painted.isEmpty());
        // The bar's margin stays within its row: the row above is not drawn again.
        const QRect row = f.view->viewport()->rect().intersected(
            QRectF(0, TerminalView::inset + 15 * kLine, f.viewport()->width(), kLine)
                .toAlignedRect());
        QVERIFY2(row.contains(recorder.painted.boundingRect()),
                 qPrintable(u"painted %1,%2 %3x%4"_s.arg(recorder.painted.boundingRect().x())
                                .arg(recorder.painted.boundingRect().y())
                                .arg(recorder.painted.boundingRect().width())
                                .arg(recorder.painted.boundingRect().height())));

        // A blink step repaints the bar's rectangle only.
        recorder.painted = QRegion();
        // The recorder is emptied first; otherwise the damage from typing would still be in the
        // union and could break the size limits below.
        f.view->setCursorOpacity(0.5);
        QTRY_VERIFY(!recorder.painted.isEmpty());
        QVERIFY(recorder.painted.boundingRect().width() <= 6);
        QVERIFY(recorder.painted.boundingRect().height() <= 22);
    }

    // A change that no key made here (a command's answer) is painted within
    // the model's notification; changes after it in the same turn still
    // reach the screen.
    void answerIsPaintedWithinItsNotification_data() {
        QTest::addColumn<QStringList>("answers"); // given to the model in one turn
        QTest::newRow("one answer") << QStringList{u"\nCA1501 DS# FA Y0\n> "_s};
        QTest::newRow("two in one turn")
            << QStringList{u"\nCA1501 DS# FA Y0\n> "_s, u"\nMU5101 DS# F2\n> "_s};
        QTest::newRow("an answer on the same line") << QStringList{u" OK"_s, u" DONE"_s};
    }
    void answerIsPaintedWithinItsNotification() {
        QFETCH(QStringList, answers);
        QString text;
        for (int i = 0; i < 5; ++i)
            text += u"%1 CA1501 PEK SHA\n"_s.arg(i);
        text += u"> AV"_s;
        Fixture f(text, text.size());
        // Works off paints still waiting from the setup, so the recorder sees only what the
        // answers cause.
        QCoreApplication::processEvents();
        PaintRecorder recorder(f.viewport());
        const qreal answerTop = TerminalView::inset + 5 * kLine;
        QRegion paintedInNotification;
        bool first = true;
        // Directly connected slots run in the order of connection. This one comes after any that
        // the view connected when it was built, so what they paint at once is already recorded.
        const auto connection = connect(f.model.get(), &TerminalProvider::changed, this, [&] {
            // Keeps the record of the first notification only. Later changes in the same turn may
            // reach the screen afterwards, which the comparison at the end waits for.
            if (std::exchange(first, false))
                paintedInNotification = recorder.painted;
        });
        for (const QString& answer : answers)
            f.model->insertAtCursor(answer);
        // The lambda holds references to local variables and is meant only for the answers, so it
        // is cut off before the event loop runs again.
        disconnect(connection);
        const QRect answerRow = QRectF(TerminalView::inset, answerTop, 40, kLine).toAlignedRect();
        QVERIFY(paintedInNotification.intersects(answerRow));
        // Reads the pixels the window really shows, cropped to the viewport, whereas image()
        // paints them anew. Only this source can reveal a region that was never repainted.
        const auto shown = [&f] {
            return f.view->screen()
                ->grabWindow(f.view->winId())
                .toImage()
                .copy(f.viewport()->geometry());
        };
        const QImage painted = f.image();
        // QImage's comparison takes the pixel format into account, so the grab is converted first.
        // The check retries because an outstanding paint may need another turn of the event loop.
        QTRY_COMPARE(shown().convertToFormat(painted.format()), painted);
    }

    // What reaches the screen after a run of edits is what a full paint of
    // the same state draws: no damaged pixel left unpainted, no kept layout,
    // colour or caret out of date.
    void shownPixelsFollowEdits_data() {
        QTest::addColumn<QString>("edits"); // one letter a step, see below
        // a: type "a"; b: Backspace; m: to the middle of the line; e: Enter;
        // E: "ERROR" at the line's start; w: a wide character; c: a combining
        // mark; z: a larger font; s: a smaller font
        QTest::newRow("typing and Backspace") << u"aaaabbab"_s;
        QTest::newRow("in the middle of a line") << u"maaambb"_s;
        // Traced: "> AVPEK" gains an "a", then "ERROR" in front and another "a" at the end; six
        // Backspaces leave "ERROR> A". The second step changes the colour of a whole line whose
        // text behind the insertion stays the same.
        QTest::newRow("a colour change") << u"aEabbbbbb"_s;
        QTest::newRow("wide and combined") << u"wacbwb"_s;
        QTest::newRow("new lines") << u"aeaaeb"_s;
        QTest::newRow("zoom and type") << u"azaasab"_s;
    }
    void shownPixelsFollowEdits() {
        QFETCH(QString, edits);
        QString text;
        for (int i = 0; i < 12; ++i)
            text += u"%1 CA1501  DS# FA A9 YA  PEKSHA 0800 1015\n"_s.arg(i);
        text += u"> AVPEK"_s;
        Fixture f(text, text.size());
        const auto shown = [&f] {
            return f.view->screen()
                ->grabWindow(f.view->winId())
                .toImage()
                .copy(f.viewport()->geometry());
        };
        for (const QChar step : edits) {
            switch (step.unicode()) {
            case 'a':
                f.model->insertAtCursor(u"a"_s);
                break;
            case 'b':
                f.model->backspace();
                break;
            case 'm':
                // From the end of "> AVPEK" this goes to offset 4 of the line, between "> AV" and
                // "PEK", so later steps have text on both sides.
                f.model->setCursorOffset(f.model->cursorOffset() - 3);
                break;
            case 'e':
                f.model->newlineAtCursor();
                break;
            case 'E': {
                const qsizetype cursor = f.model->cursorOffset();
                const QString& content = f.model->terminalContent();
                // Searches backwards for the line feed before the cursor and steps behind it. With
                // the cursor at a line's start, it finds the feed just before and stays there. The
                // cursor must be above 0, as -1 would make the search begin at the text's end; the
                // 12 lines above ensure that.
                f.model->setCursorOffset(content.lastIndexOf(u'\n', cursor - 1) + 1);
                f.model->insertAtCursor(u"ERROR"_s);
                // "ERROR" pushed the text back by 5, so the old offset plus 5 is the same place in
                // the line.
                f.model->setCursorOffset(cursor + 5);
                break;
            }
            case 'w':
                f.model->insertAtCursor(u"张"_s);
                break;
            case 'c':
                f.model->insertAtCursor(u"\u0301"_s);
                break;
            case 'z':
                // Up by 5 and down by 7: one of each ends 2 px below the starting size, never back
                // on it. A layout wrongly kept from the first size therefore can't pass as the
                // right one.
                f.view->setFontPixels(f.view->fontPixels() + 5);
                break;
            case 's':
                f.view->setFontPixels(f.view->fontPixels() - 7);
                break;
            }
            // Lets the view do its own partial repaint first. Comparing after every step also ties
            // a difference to the edit that caused it.
            QCoreApplication::processEvents();
            const QImage painted = f.image();
            QTRY_COMPARE(shown().convertToFormat(painted.format()), painted);
        }
    }

    // The line being edited is laid out in pieces; it must show, place the
    // caret and take clicks and selections as the same line laid out whole.
    void editedLineInPiecesShowsAsTheWholeLine_data() {
        // `pieced` says whether the line is expected to end up in more than one piece; the rows
        // with combining marks or surrogate pairs must stay whole.
        QTest::addColumn<QString>("line");
        QTest::addColumn<qsizetype>("at"); // where typing starts in the line; -1: its end
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pieced");
        const QString words = u"> AV PEKSHA 20DEC CA1501 DS# FA Y0 B9 MU5101 DS# F2 A4 "_s;
        QTest::newRow("words, typed at the end")
            << words << qsizetype(-1) << u"SD1Y2 XE 3"_s << true;
        QTest::newRow("typed in the middle") << words << qsizetype(11) << u"X Y Z"_s << true;
        // Built from the constant, so typing starts 3 offsets behind the first piece's length even
        // if that length changes.
        QTest::newRow("typed at a piece's edge")
            << words << qsizetype(TerminalLineIndex::pieceLength + 3) << u"ab cd"_s << true;
        QTest::newRow("erased back to one piece") << words << qsizetype(-1) << u"\b\b\b"_s << true;
        QTest::newRow("wide characters")
            << u"> 中文航班 北京 上海 CA1501 首都机场 虹桥 浦东 DS# FA Y0 B9 MU5101 DS# "_s
            << qsizetype(-1) << u"张 三 李"_s << true;
        QTest::newRow("Latin-1 letters and shown controls")
            << u"> café über ñandú \u001B[2J x\u007F ÅÆØ déjà vu CA1501 DS# "_s << qsizetype(20)
            << u"é \u0001 ü"_s << true;
        // Not cut: marks and pairs are shaped with their neighbours.
        QTest::newRow("combining marks")
            << u"> cafe\u0301 u\u0308ber CA1501 DS# FA Y0 B9 MU5101 DS# F2 "_s << qsizetype(-1)
            << u" e\u0301 a"_s << false;
        QTest::newRow("surrogate pairs")
            << u"> \U0001F600 CA1501 DS# FA Y0 B9 MU5101 DS# F2 A4 Q5 "_s << qsizetype(-1)
            << u"\U0001F680 x"_s << false;
    }
    void editedLineInPiecesShowsAsTheWholeLine() {
        QFETCH(QString, line);
        QFETCH(qsizetype, at);
        QFETCH(QString, typed);
        QFETCH(bool, pieced);
        const QString head = u"0 CA1501 PEK SHA\n"_s;
        Fixture f(head + line, head.size() + (at < 0 ? line.size() : at), {900, 200});
        f.view->setCursorBarVisible(false);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (typed.mid(i).startsWith(u"\b"_s)) {
                f.model->backspace();
                ++i;
            } else {
                // A character outside the basic plane takes two UTF-16 units and is inserted in
                // one go. Fed in one unit at a time, the model would briefly hold half a pair.
                const qsizetype size = typed[i].isHighSurrogate() ? 2 : 1;
                f.model->insertAtCursor(typed.mid(i, size));
                i += size - 1;
            }
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.view->lineIndex().chunkCount(1) > 1, pieced);
        const QString& text = f.model->terminalContent();
        // The reference: a new view on the final text that has seen no edit and so lays the line
        // out whole, as the chunk count below confirms.
        Fixture whole(text, f.model->cursorOffset(), {900, 200});
        whole.view->setCursorBarVisible(false);
        QCOMPARE(whole.view->lineIndex().chunkCount(1), 1);

        const QImage shown =
            f.view->screen()->grabWindow(f.view->winId()).toImage().copy(f.viewport()->geometry());
        const QImage expected = whole.image();
        // The screen and a fresh paint are both held against the reference: the first covers the
        // partial repaints made while typing, the second the drawing of the pieces themselves.
        QCOMPARE(shown.convertToFormat(expected.format()), expected);
        QCOMPARE(f.image(), expected);
        for (qsizetype offset = head.size(); offset <= text.size(); ++offset) {
            QCOMPARE(f.view->caretPoint(offset), whole.view->caretPoint(offset));
            // Low surrogates and combining marks have no cell of their own to click on, and
            // nothing follows the last offset, so these get only the caret check.
            if (offset < text.size() && !text[offset].isLowSurrogate() && !text[offset].isMark()) {
                QCOMPARE(f.view->offsetAt(f.pointAt(offset)), offset);
            }
        }
        // A selection across the pieces' edges: the selected line is drawn whole.
        f.view->select(head.size() + 5, text.size() - 4);
        whole.view->select(head.size() + 5, text.size() - 4);
        QCOMPARE(f.image(), whole.image());
    }

    // Each control character is replaced by exactly one symbol, which keeps offsets the same. The
    // escape character 0x1B becomes 0x2400 + 0x1B = 0x241B; DEL has its own symbol, U+2421; C1 and
    // direction controls become U+FFFD.
    void controlCharactersAreDrawnAsSymbols_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escape sequence") << u"> AV\u001B[2J x"_s << u"> AV\u241B[2J x"_s;
        // The literal keeps its length, so the NUL is an ordinary character here and does not end
        // the string.
        QTest::newRow("NUL and DEL") << u"a\u0000b\u007Fc"_s << u"a\u2400b\u2421c"_s;
        QTest::newRow("C1") << u"CA\u009B1501"_s << u"CA\uFFFD1501"_s;
        // Drawn raw, the override would show "FED" after "ABC".
        QTest::newRow("right-to-left override") << u"ABC\u202EDEF"_s << u"ABC\uFFFDDEF"_s;
        QTest::newRow("isolate") << u"PEK\u2067SHA\u2069 OK"_s << u"PEK\uFFFDSHA\uFFFD OK"_s;
    }

    // Drawn exactly as the symbols would be, while the stored text, the
    // caret and hit-testing keep the stored offsets.
    void controlCharactersAreDrawnAsSymbols() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Fixture raw(stored, 0);
        Fixture symbols(shown, 0);
        raw.view->setCursorBarVisible(false);
        symbols.view->setCursorBarVisible(false);
        QCOMPARE(raw.image(), symbols.image());
        QCOMPARE(raw.model->terminalContent(), stored);
        // Includes the offset behind the last character, so a symbol of a different width would
        // show up as a shifted caret.
        for (qsizetype offset = 0; offset <= stored.size(); ++offset) {
            QCOMPARE(raw.view->caretPoint(offset), symbols.view->caretPoint(offset));
        }
        const qsizetype last = stored.size() - 1;
        QCOMPARE(raw.view->offsetAt(raw.pointAt(last)), last);
        raw.view->selectAll();
        QCOMPARE(raw.view->selection(), (Selection{{0, stored.size()}}));
    }

    void longLineIsClippedAndChunked_data() {
        QTest::addColumn<bool>("middle");
        QTest::newRow("cursor at the end") << false;
        QTest::newRow("cursor in the middle") << true;
    }

    // A 1 MB line: a frame and a typed character lay out only what is in
    // sight, and the caret and clicks land on the right offsets.
    void longLineIsClippedAndChunked() {
        QFETCH(bool, middle);
        // 11 characters repeated 95325 times make 1,048,575 UTF-16 units, all on one line.
        const QString line = QString(u"CA1501 DS# "_s).repeated(95325); // ~1 MiB of UTF-16
        const qsizetype cursor = middle ? line.size() / 2 + 5 : line.size();
        Fixture f(u"> AV\n"_s + line, 5 + cursor);
        // Averaged over 100 characters to keep the fraction of a pixel. At about a million
        // characters, an error of a millionth of a pixel in each would already shift the caret by
        // a whole pixel, and half a pixel is the limit.
        const qreal advance =
            QFontMetricsF(TerminalStyles::baseFont()).horizontalAdvance(QString(100, u'M')) / 100;
        const QPointF caret = f.view->caretPoint(5 + cursor);
        QCOMPARE(caret.y(), kLine);
        QVERIFY2(std::abs(caret.x() - qreal(cursor) * advance) < 0.5,
                 qPrintable(u"caret x %1"_s.arg(caret.x())));

        // Scrolled to the cursor, the frame draws the text around it.
        QScrollBar* bar = f.view->horizontalScrollBar();
        // Places the caret about 300 px from the left edge of the text area, which the bands
        // checked below rely on.
        bar->setValue(int(caret.x()) - 300);
        f.viewport()->repaint();
        const TerminalLineIndex& index = f.view->lineIndex();
        // The limit depends on the piece length and not on the line's length: laying out the whole
        // line would go far beyond it. The repaint before it is synchronous, so the layouts for
        // this frame are already counted.
        QVERIFY2(index.cachedLayoutLength() < 8 * TerminalLineIndex::chunkLength,
                 qPrintable(QString::number(index.cachedLayoutLength())));
        const QImage image = f.image();
        auto text = [](QColor c) { return c.green() > 100; };
        // The band ends about 20 px left of the caret, so the cursor bar can't be mistaken for
        // text.
        QVERIFY(anyPixel(image, rowBand(1, 280), text));
        if (middle) {
            QVERIFY(anyPixel(image, rowBand(1, 600).translated(300, 0), text));
        }

        // A click maps to the offset under it.
        const qsizetype target = 5 + cursor - 17;
        const QPointF at = f.view->caretPoint(target);
        // The view is scrolled here, so the bar's value is subtracted, which the fixture's own
        // helper does not do. A quarter of a cell is well inside the character, clear of both its
        // edges.
        const QPoint point = QPointF(TerminalView::inset + at.x() - bar->value() + advance / 4,
                                     TerminalView::inset + at.y() + kLine / 2)
                                 .toPoint();
        QCOMPARE(f.view->offsetAt(point), target);

        // Typing keeps the layout work in sight and moves the caret one cell.
        f.model->insertAtCursor(u"Q"_s);
        f.viewport()->repaint();
        QVERIFY(index.cachedLayoutLength() < 8 * TerminalLineIndex::chunkLength);
        QVERIFY(std::abs(f.view->caretPoint(f.model->cursorOffset()).x() - caret.x() - advance) <
                0.5);
        QCOMPARE(f.model->terminalContent().size(), 5 + line.size() + 1);
    }

    // The view reads the model's text in place and never shares it, so the
    // model's next edit does not copy the whole screen.
    void keepsNoCopyOfTheText() {
        Fixture f(u"> AV\nline\n> "_s, 5);
        f.model->insertAtCursor(u"x"_s);
        QTRY_VERIFY(f.view->isLaidOut());
        f.view->viewport()->repaint();
        (void)f.view->caretPoint(3);
        // QString shares its data between copies until one is changed. Being detached means that
        // no other string holds this text, so the next edit can work in place; the edit, paint and
        // caret query before it give the view its chances to keep a copy.
        QVERIFY(f.model->terminalContent().isDetached());
    }

    void followsEveryKindOfEdit() {
        Fixture f(u"> AV"_s, 4);
        f.model->insertAtCursor(u"\nout 1\nout 2\n> "_s);
        QCOMPARE(f.view->lineIndex().lineCount(), 4);
        QCOMPARE(f.view->caretPoint(f.model->cursorOffset()).y(), 3 * kLine);
        f.model->backspace();
        f.model->clearTerminal();
        QCOMPARE(f.view->lineIndex().lineCount(), 1);
        // Compared with the model's own length and not with a fixed number, so it holds whatever
        // text clearing leaves on the one line.
        QCOMPARE(f.view->lineIndex().textLength(), f.model->terminalContent().size());
        QCOMPARE(f.view->caretPoint(f.model->cursorOffset()).y(), 0.0);
    }
};

// Creates the QApplication that widgets need and runs the slots. The include below it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTerminalView)
#include "tst_terminal_view.moc"
