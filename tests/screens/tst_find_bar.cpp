/*
 * Drives the find bar inside a running terminal screen, from the key press to the painted pixels.
 * Each test gets a fresh ScreenFixture whose text holds "PEK" three times, opens the bar with
 * Ctrl+F and types into its field. What comes out is read at three places: the count label, the
 * ScreenSearch held by the screen state, and the MatchHighlightLayer found under the view. The
 * text has to be set before the bar opens, because the expected counts follow from that text and
 * from where the cursor stands in it.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "providers/terminal_provider.h"
#include "screens/find/find_bar.h"
#include "screens/find/match_highlight_layer.h"
#include "screens/find/screen_search.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "support/screen_fixture.h"

using testsupport::ScreenFixture;

class TstFindBar : public QObject {
    Q_OBJECT

private slots:
    // The three matches start at offsets 5, 16 and 30. The last one alone is in small letters,
    // which the test of the case button relies on.
    void init() {
        m_fixture = std::make_unique<ScreenFixture>();
        QVERIFY(m_fixture->start());
        m_fixture->setText(QStringLiteral("> AV PEK\nCA1501 PEKSHA\nMU5101 pekSHA\n> "));
    }
    // Destroys the screen after each test, so no pointer to the bar, the view or the layer may be
    // kept from one test to the next.
    void cleanup() { m_fixture.reset(); }

    // Ctrl+F opens the bar with the field focused; typing searches at once.
    void opensAndCounts() {
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = findBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->field());
        QTest::keyClicks(bar->field(), QStringLiteral("pek"));
        QCOMPARE(count(), QStringLiteral("3/3")); // the nearest before the cursor

        // Every match is marked where its characters are drawn, the current one apart.
        auto* layer = m_fixture->view()->findChild<MatchHighlightLayer*>();
        QVERIFY(layer && layer->isVisible());
        // Each entry pairs a mark's rectangle with a flag for the current match. The third one
        // carries the flag because the count stands at 3/3.
        const auto rects = layer->visibleMatchRects();
        QCOMPARE(rects.size(), 3);
        QCOMPARE(
            std::count_if(rects.cbegin(), rects.cend(), [](const auto& r) { return r.second; }), 1);
        QVERIFY(rects[2].second);
        // caretPoint() gives a place within the text. Adding the inset and taking away the scroll
        // offsets turns it into the layer's coordinates; with both scroll bars at 0 the shift is
        // the inset alone.
        const QPointF textOrigin(
            TerminalView::inset - m_fixture->view()->horizontalScrollBar()->value(),
            TerminalView::inset - m_fixture->view()->verticalScrollBar()->value());
        // The first "PEK" covers offsets 5 to 7, so its mark must run from the caret place at 5 to
        // the one at 8.
        QCOMPARE(rects[0].first.topLeft(), m_fixture->view()->caretPoint(5) + textOrigin);
        QCOMPARE(rects[0].first.right(), (m_fixture->view()->caretPoint(8) + textOrigin).x());
        // The rectangles show only what should be marked. A pixel with some alpha at the centre of
        // one shows that it was painted as well.
        const QImage shot = layer->grab().toImage();
        const QPoint inside = rects[2].first.center().toPoint();
        QVERIFY2(shot.pixelColor(inside).alpha() > 0, "the current match is painted");
        QVERIFY(bar->geometry().top() < m_fixture->view()->height() / 2);
        QVERIFY(bar->geometry().right() <= m_fixture->view()->parentWidget()->width());

        // The field still holds the small "pek", so exact case leaves the match at offset 30. The
        // x typed next makes "pekx", which is nowhere in the text.
        m_fixture->screen()->findChild<QToolButton*>(QStringLiteral("findCase"))->click();
        QCOMPARE(count(), QStringLiteral("1/1")); // only "pekSHA"
        QTest::keyClicks(bar->field(), QStringLiteral("x"));
        QCOMPARE(count(), QStringLiteral("0/0"));
    }

    // Enter and F3 go forwards, with Shift backwards, wrapping at the ends;
    // the terminal's own F3 shortcut does not fire while the bar has the keys.
    void keysStep_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("expected");
        // Every row starts at 3/3, the last match: one step forwards wraps to 1/3, one step
        // backwards goes to 2/3.
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << "1/3";
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << true << "2/3";
        QTest::newRow("F3") << int(Qt::Key_F3) << false << "1/3";
        QTest::newRow("Shift+F3") << int(Qt::Key_F3) << true << "2/3";
    }
    void keysStep() {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, expected);
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBar()->field(), QStringLiteral("PEK"));
        // Taken once the query is typed; finding the same text after the key shows that the
        // terminal did not act on it.
        const QString before = m_fixture->model()->terminalContent();
        QTest::keyClick(findBar()->field(), Qt::Key(key),
                        shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(count(), expected);
        QCOMPARE(m_fixture->model()->terminalContent(), before);
        QCOMPARE(QApplication::focusWidget(), findBar()->field());
    }

    // F3 and Shift+F3 belong to find while the bar is open, wherever the
    // focus is in the screen; closed, F3 runs shortcut 3 again.
    void functionKeyThreeFollowsTheBar() {
        // The text is set again after connecting, so that the counts below rest on known content
        // whatever the connection did to the screen.
        QVERIFY(m_fixture->connectSession());
        m_fixture->setText(QStringLiteral("> AV PEK\nCA1501 PEKSHA\nMU5101 pekSHA\n> "));
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBar()->field(), QStringLiteral("PEK"));
        QCOMPARE(count(), QStringLiteral("3/3"));
        // The bar stays open while the view takes the focus, so the F3 presses below reach find
        // from outside its field.
        m_fixture->view()->setFocus(Qt::MouseFocusReason);
        QVERIFY(m_fixture->view()->hasFocus());
        const QString before = m_fixture->model()->terminalContent();

        m_fixture->press(Qt::Key_F3);
        QCOMPARE(count(), QStringLiteral("1/3"));
        m_fixture->press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(count(), QStringLiteral("3/3"));
        // Unchanged text and an empty history together rule out that shortcut 3 was written to the
        // screen or run.
        QCOMPARE(m_fixture->model()->terminalContent(), before);
        QVERIFY(m_fixture->model()->commandHistory().isEmpty());

        // Escape is sent to the field here, so the focus goes back there first, as it would be for
        // a user closing the bar from it.
        findBar()->field()->setFocus();
        QTest::keyClick(findBar()->field(), Qt::Key_Escape);
        QVERIFY(!findBar()->isVisible());
        // The focus may come back only after the event loop has run, so it is waited for before
        // the next key is pressed.
        QVERIFY(QTest::qWaitFor([&] { return m_fixture->view()->hasFocus(); }));
        // The list counts from 0, so index 2 is the third shortcut. Its command must turn up
        // behind a prompt.
        const QString third = m_fixture->model()->shortcuts()[2].value(QStringLiteral("cmd"));
        m_fixture->press(Qt::Key_F3);
        QVERIFY(m_fixture->model()->terminalContent().contains(QStringLiteral("> ") + third));
    }

    // Escape closes the bar, drops the matches and gives the keys back to the terminal.
    void escapeCloses() {
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBar()->field(), QStringLiteral("PEK"));
        QTest::keyClick(findBar()->field(), Qt::Key_Escape);
        QVERIFY(!findBar()->isVisible());
        // Hiding the bar is not enough: the search itself must hold no matches, and the layer must
        // be hidden too.
        QVERIFY(m_fixture->state()->screenSearch()->matches().isEmpty());
        QVERIFY(!m_fixture->view()->findChild<MatchHighlightLayer*>()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return m_fixture->view()->hasFocus(); }));
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QVERIFY(m_fixture->model()->terminalContent().endsWith(QStringLiteral("> a")));

        // Reopened: the last query is there, selected, and searched again.
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(findBar()->field()->selectedText(), QStringLiteral("PEK"));
        QCOMPARE(m_fixture->state()->screenSearch()->matches().size(), 3);
    }

    // The current match is scrolled into view; output that arrives is searched too.
    void scrollsToTheMatchAndFollowsOutput() {
        QString text = QStringLiteral("> DS# first\n");
        // The one "DS#" is on the first line with 400 lines below it, so it is out of sight once
        // the view stands at the bottom.
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        text += QStringLiteral("> ");
        m_fixture->setText(text);
        // The scroll bar's maximum is read next, so the new text gets a frame to be laid out
        // first.
        QVERIFY(m_fixture->waitFrames(1));
        QScrollBar* bar = m_fixture->view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBar()->field(), QStringLiteral("ds#"));
        QCOMPARE(count(), QStringLiteral("1/1"));
        // Back at the top: the bar was at its maximum just before, so the search must have moved
        // it.
        QCOMPARE(bar->value(), 0);

        // The output goes in at the very end. The total rises to 2 while the current match stays
        // the first; Enter then steps to the new one and scrolls down again.
        m_fixture->model()->setCursorOffset(m_fixture->model()->terminalContent().size());
        m_fixture->model()->insertAtCursor(QStringLiteral("DS# again"));
        QCOMPARE(count(), QStringLiteral("1/2"));
        QTest::keyClick(findBar()->field(), Qt::Key_Return);
        QCOMPARE(count(), QStringLiteral("2/2"));
        QVERIFY(bar->value() > bar->maximum() / 2);
    }

    // A long line full of matches: the marks in sight are drawn, and only
    // those between the view's edges are worked out.
    void longLineShowsTheMarksInSight() {
        m_fixture->setText(QStringLiteral("> AV\n") + QStringLiteral("DS#").repeated(100000) +
                           QStringLiteral("\n> "));
        QVERIFY(m_fixture->waitFrames(1));
        TerminalView* view = m_fixture->view();
        view->verticalScrollBar()->setValue(0);
        m_fixture->press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBar()->field(), QStringLiteral("ds#"));
        // Only the total behind the slash is compared. It is waited for because a text of 300000
        // characters is searched slice by slice.
        QTRY_COMPARE(count().section(u'/', 1), QStringLiteral("100000"));
        // Halfway along the line there are marks beyond both edges, so both ends of the visible
        // range are put to the test.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
        auto* layer = view->findChild<MatchHighlightLayer*>();
        QVERIFY(layer && layer->isVisible());

        const auto rects = layer->visibleMatchRects();
        const QRectF shown(TerminalView::inset, 0, view->horizontalViewportWidth(),
                           layer->height());
        // One mark a match in sight: three columns each, across the view.
        const qreal columnWidth = view->caretPoint(6).x() - view->caretPoint(5).x();
        // With a width of 800 and columns of 8 this gives 800 / 24 = 33, and 33 to 35 marks are
        // accepted: the extra two allow for marks cut by the edges.
        const auto inSight = qsizetype(shown.width() / (3 * columnWidth));
        QVERIFY2(
            rects.size() >= inSight && rects.size() <= inSight + 2,
            qPrintable(
                QStringLiteral("%1 marks for about %2 in sight").arg(rects.size()).arg(inSight)));
        for (const auto& [rect, current] : rects)
            QVERIFY(rect.intersects(shown));
        const QImage shot = layer->grab().toImage();
        // The outer marks may be cut by an edge, so the pixel is taken from the middle of the part
        // that is in view.
        for (const auto& mark : {rects.first(), rects[rects.size() / 2], rects.last()}) {
            const QPoint inside = mark.first.intersected(shown).center().toPoint();
            QVERIFY2(shot.pixelColor(inside).alpha() > 0, "a mark in sight is painted");
        }
        // A small area asks for the marks in it alone.
        const QRectF piece(QPointF(shown.center().x(), rects.first().first.center().y()),
                           QSizeF(4 * columnWidth, 4));
        const auto few = layer->visibleMatchRects(piece);
        QVERIFY(!few.isEmpty() && few.size() <= 3);
    }

private:
    FindBar* findBar() const { return m_fixture->state()->findBar(); }
    // Reads the label as "current/total", which is "0/0" when nothing matches. It is found by
    // object name, so the name is part of what these tests depend on.
    QString count() const {
        return m_fixture->screen()->findChild<QLabel*>(QStringLiteral("findCount"))->text();
    }

    std::unique_ptr<ScreenFixture> m_fixture;
};

QTEST_MAIN(TstFindBar)
#include "tst_find_bar.moc"
