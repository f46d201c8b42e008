/*
 * Checks selecting, copying and pasting in the terminal view, by keyboard shortcut as well as
 * through the context menu. init() gives each test a new fixture, the text kText and a clipboard
 * holding "before", so that an unwanted copy is noticed. The tests send mouse and key events to
 * the view and then compare its selection, the state's hasTerminalSelection(), the copy action and
 * the clipboard, which have to agree. Offsets count characters from the start of the whole text,
 * line feeds included.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "support/screen_fixture.h"

using testsupport::ScreenFixture;

namespace {

// The offsets in the tests refer to this text: the first line covers 0 to 7 with its line feed at
// 8, CA1501 starts at 9, and the text ends behind the last prompt at 25.
const QString kText = QStringLiteral("> AV PEK\nCA1501 PEKSHA\n> ");

// Right-clicks at offset 3 and waits until the menu is visible. If the wait runs out, the result
// is that of the last lookup, null without a menu, so callers check it. The click does not end a
// selection covering offset 3, so the menu then offers "复制" as well.
QMenu* openMenu(ScreenFixture& fixture) {
    QWidget* viewport = fixture.view()->viewport();
    const QPoint at = fixture.pointAt(3);
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] {
        menu = fixture.screen()->findChild<QMenu*>(QStringLiteral("terminalContextMenu"));
        return menu && menu->isVisible();
    });
    return menu;
}

QStringList labels(const QMenu* menu) {
    QStringList result;
    for (const QAction* action : menu->actions())
        result << action->text();
    return result;
}

// Gives null for a label the menu does not have, such as "复制" while nothing is selected.
QAction* item(const QMenu* menu, const QString& label) {
    for (QAction* action : menu->actions()) {
        if (action->text() == label)
            return action;
    }
    return nullptr;
}

} // namespace

class TstTerminalClipboard : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_fixture = std::make_unique<ScreenFixture>();
        QVERIFY(m_fixture->start());
        m_fixture->setText(kText);
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void cleanup() {
        // A test can end with the context menu still open, and an open popup would take the input
        // meant for the next test. It is closed while the fixture still exists.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        m_fixture.reset();
    }

    void selectionIsCopiedExactly_data() {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<QString>("expected");
        // The end is exclusive: 2 to 8 covers the characters 2 to 7, and 5 to 15 takes PEK, the
        // line feed at 8 and CA1501.
        QTest::newRow("forward, one line")
            << qsizetype(2) << qsizetype(8) << QStringLiteral("AV PEK");
        QTest::newRow("forward, across lines")
            << qsizetype(5) << qsizetype(15) << QStringLiteral("PEK\nCA1501");
        // Dragged from later to earlier text: the same characters.
        QTest::newRow("backward") << qsizetype(8) << qsizetype(2) << QStringLiteral("AV PEK");
    }
    void selectionIsCopiedExactly() {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        QFETCH(QString, expected);

        m_fixture->drag(from, to);
        QTRY_VERIFY(m_fixture->state()->hasTerminalSelection());
        QVERIFY(m_fixture->copyAction()->isEnabled());
        QTest::keyClick(m_fixture->view(), Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(QApplication::clipboard()->text(), expected);
        SnackBar* notice = SnackBar::current(m_fixture->screen());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("已复制选中内容"));
        QCOMPARE(notice->duration(), std::chrono::milliseconds(2000));
        // Ctrl+C is the copy binding, never a character for the terminal.
        QCOMPARE(m_fixture->model()->terminalContent(), kText);
    }

    void noSelectionCopiesNothing() {
        QVERIFY(!m_fixture->state()->hasTerminalSelection());
        QVERIFY(!m_fixture->copyAction()->isEnabled());
        // Ctrl and Meta both work as the modifier for pasting, so both are tried here; neither may
        // touch the clipboard or type a character.
        QTest::keyClick(m_fixture->view(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(m_fixture->view(), Qt::Key_C, Qt::MetaModifier);
        QVERIFY(m_fixture->waitFrames(1));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!SnackBar::current(m_fixture->screen()));
        QCOMPARE(m_fixture->model()->terminalContent(), kText);
    }

    void clickPlacesTheCursor() {
        QWidget* viewport = m_fixture->view()->viewport();
        // The second line starts at 9, so offset 12 is three characters into it, between CA1 and
        // 501. A click without a drag must not count as a selection.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, m_fixture->pointAt(12));
        QTRY_COMPARE(m_fixture->model()->cursorOffset(), qsizetype(12));
        QVERIFY(!m_fixture->state()->hasTerminalSelection());
        QTRY_VERIFY(m_fixture->view()->hasFocus());
        // Behind the end of a line the cursor goes to that line's end.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                          m_fixture->pointAt(8) + QPoint(300, 0));
        QTRY_COMPARE(m_fixture->model()->cursorOffset(), qsizetype(8));
    }

    void pasteKeepsLineFeedsAndWorksDisconnected() {
        QVERIFY(!m_fixture->model()->isConnected());
        // The text mixes \n with \r\n and ends in blanks; the paste has to keep all of it, with
        // nothing trimmed and no line ending changed.
        const QString pasted = QStringLiteral("AV\nSD1Y\r\n  ");
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(m_fixture->view(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(m_fixture->model()->terminalContent(), kText + pasted);
        QTest::keyClick(m_fixture->view(), Qt::Key_V, Qt::MetaModifier);
        QTRY_COMPARE(m_fixture->model()->terminalContent(), kText + pasted + pasted);
    }

    void emptyClipboardPastesNothing() {
        QApplication::clipboard()->clear();
        QTest::keyClick(m_fixture->view(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(m_fixture->waitFrames(1));
        QCOMPARE(m_fixture->model()->terminalContent(), kText);
    }

    // "全选" and "打印" are always offered besides "粘贴", whose item needs a connection.
    void menuWithoutSelectionOffersPasteDisabledWhileDisconnected() {
        QMenu* menu = openMenu(*m_fixture);
        QVERIFY(menu);
        QCOMPARE(labels(menu), (QStringList{QStringLiteral("粘贴"), QStringLiteral("全选"),
                                            QStringLiteral("打印")}));
        QVERIFY(!item(menu, QStringLiteral("粘贴"))->isEnabled());
        QVERIFY(item(menu, QStringLiteral("全选"))->isEnabled());
    }

    void selectAllCopiesTheWholeTextAndTypingEndsIt() {
        // The event carries the control character of Ctrl+A as its text. That must not be typed:
        // after the x below, the content is still kText plus that one letter.
        m_fixture->press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        QVERIFY(m_fixture->state()->hasTerminalSelection());
        QCOMPARE(m_fixture->view()->selection(),
                 (std::pair<qsizetype, qsizetype>{0, kText.size()}));
        QTest::keyClick(m_fixture->view(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), kText);

        // Typing goes to the cursor, not over the selection, and ends it.
        m_fixture->press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCOMPARE(m_fixture->model()->terminalContent(), kText + QStringLiteral("x"));
        QVERIFY(!m_fixture->view()->selection());
        QVERIFY(!m_fixture->state()->hasTerminalSelection());

        QMenu* menu = openMenu(*m_fixture);
        QVERIFY(menu);
        item(menu, QStringLiteral("全选"))->trigger();
        QCOMPARE(m_fixture->view()->selection(),
                 (std::pair<qsizetype, qsizetype>{0, kText.size() + 1}));
        QVERIFY(m_fixture->copyAction()->isEnabled());
    }

    // The selection in question is 2 to 8, "AV PEK". A change outside moves it along, as XY at 0
    // shifts it to 4 to 10; a change inside drops it. Offset 2 is its edge, and text inserted
    // there stays outside. Three removals from 7 onwards take K, the line feed and C, which
    // crosses its end at 8.
    void selectionStaysOnItsCharacters_data() {
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("selected"); // empty: the selection is gone

        QTest::newRow("insertion before")
            << qsizetype(0) << 0 << QStringLiteral("XY") << QStringLiteral("AV PEK");
        QTest::newRow("insertion right before")
            << qsizetype(2) << 0 << QStringLiteral("XY") << QStringLiteral("AV PEK");
        QTest::newRow("insertion after")
            << kText.size() << 0 << QStringLiteral("ZZ") << QStringLiteral("AV PEK");
        QTest::newRow("removal before")
            << qsizetype(0) << 1 << QString() << QStringLiteral("AV PEK");
        QTest::newRow("insertion inside") << qsizetype(4) << 0 << QStringLiteral("-") << QString();
        QTest::newRow("removal inside") << qsizetype(3) << 1 << QString() << QString();
        QTest::newRow("removal across its end") << qsizetype(7) << 3 << QString() << QString();
    }

    void selectionStaysOnItsCharacters() {
        QFETCH(qsizetype, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(QString, selected);

        // Dragged backwards, the selection is the pair 8 and 2, where it began and where it ended.
        // The comparison of first and second below shows that shifting keeps this direction.
        m_fixture->drag(8, 2);
        QTRY_VERIFY(m_fixture->state()->hasTerminalSelection());
        TerminalProvider* model = m_fixture->model();
        model->setCursorOffset(position);
        for (int i = 0; i < removed; ++i)
            model->deleteAtCursor();
        if (!inserted.isEmpty())
            model->insertAtCursor(inserted);

        QCOMPARE(m_fixture->state()->hasTerminalSelection(), !selected.isEmpty());
        QCOMPARE(m_fixture->copyAction()->isEnabled(), !selected.isEmpty());
        if (selected.isEmpty())
            return;
        const auto selection = m_fixture->view()->selection();
        QVERIFY(selection->first > selection->second); // still made backwards
        QTest::keyClick(m_fixture->view(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), selected);
    }

    // Held above the view, a drag scrolls up and the selection follows.
    void dragPastTheTopScrollsAndExtends() {
        // 80 lines of 18 characters each, numbered 00 to 79, put 1440 characters before the
        // prompt, so there is plenty to scroll through.
        QString text;
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("%1 CA1501 PEK SHA\n").arg(i, 2, 10, QLatin1Char('0'));
        m_fixture->setText(text + QStringLiteral("> "));
        TerminalView* view = m_fixture->view();
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 200);
        const int top = bar->value();
        QWidget* viewport = view->viewport();
        const QPoint start(60, viewport->height() / 2);
        // The offset is taken before the scrolling, because the same point shows other text
        // afterwards. This is where the selection has to stay anchored.
        const qsizetype startOffset = view->offsetAt(start);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
        const QPoint above(60, -30);
        // The event is built by hand to say that the left button is held, with NoButton as the one
        // that changed. It is sent once, so the scrolling that goes on afterwards has to come from
        // the view while the pointer rests above it.
        QMouseEvent move(QEvent::MouseMove, QPointF(above), viewport->mapToGlobal(QPointF(above)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTRY_VERIFY(bar->value() < top - 100);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, above);

        const auto selection = view->selection();
        QVERIFY(selection);
        QCOMPARE(selection->first, startOffset);
        // It reaches the pointer, above what was first in sight.
        QCOMPARE(selection->second, view->offsetAt(above));
        // 200 characters are more than eleven of these lines, so the selection has grown upwards
        // by at least that much.
        QVERIFY(selection->second < startOffset - 200);
        const int stopped = bar->value();
        // Releasing the button has to end the scrolling; the pause gives a timer left running the
        // time to show itself.
        QTest::qWait(150);
        QCOMPARE(bar->value(), stopped);
    }

    void menuActions() {
        QVERIFY(m_fixture->connectSession());
        const QString content = m_fixture->model()->terminalContent();
        m_fixture->drag(0, 4);
        QTRY_VERIFY(m_fixture->state()->hasTerminalSelection());
        QMenu* menu = openMenu(*m_fixture);
        QVERIFY(menu);
        QCOMPARE(labels(menu), (QStringList{QStringLiteral("复制"), QStringLiteral("粘贴"),
                                            QStringLiteral("全选"), QStringLiteral("打印")}));
        QVERIFY(item(menu, QStringLiteral("粘贴"))->isEnabled());

        item(menu, QStringLiteral("复制"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), content.left(4));

        QApplication::clipboard()->setText(QStringLiteral("XS"));
        menu = openMenu(*m_fixture);
        QVERIFY(menu);
        // The paste lands at the end of the text and does not replace the selected characters:
        // neither the drag nor the right click has drawn the insertion point to itself.
        item(menu, QStringLiteral("粘贴"))->trigger();
        QTRY_COMPARE(m_fixture->model()->terminalContent(), content + QStringLiteral("XS"));
    }

    void clearDropsTheSelection() {
        m_fixture->drag(2, 8);
        QTRY_VERIFY(m_fixture->state()->hasTerminalSelection());
        // Clearing takes away the selected characters, so view, state and copy action have to drop
        // the selection at once; the checks come before any frame is awaited.
        m_fixture->model()->clearTerminal();
        QVERIFY(!m_fixture->state()->hasTerminalSelection());
        QVERIFY(!m_fixture->view()->selection());
        QVERIFY(!m_fixture->copyAction()->isEnabled());
        QVERIFY(m_fixture->waitFrames(1));
        // Typing goes on at the new prompt.
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV"));
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> AV"));
    }

private:
    std::unique_ptr<ScreenFixture> m_fixture;
};

QTEST_MAIN(TstTerminalClipboard)
#include "tst_terminal_clipboard.moc"
