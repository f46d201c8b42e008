/*
 * Shows an answer in a real terminal window and checks that its codes, such as a class, a locator
 * or an element number, become entries on the prompt by click or by keyboard. Screen builds the
 * model from text, then the screen over it, and waits until the view is laid out, because the
 * tests compute positions from that layout. The tests send mouse and key events to the view and
 * read the result back from the model. An empty command history tells a placed entry from a sent
 * one.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "actions/key_map.h"
#include "screens/terminal/parts/answer_seats.h"
#include "screens/terminal/parts/screen_bars.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "support/terminal_text_model.h"
#include "view/terminal_view.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// An availability answer and a record display under their commands, and an
// empty prompt below them.
const QString kAnswer = u"> AV PEKSHA/20DEC\n"
                        " 20DEC27(MON) PEK/SHA  PAGE 1/3\n"
                        " 1-  CZ3249  PEKSHA 0639 0808   320 0 G  E DS# FA A0 Y3\n"
                        " 2  *FM1016  PEKSHA 0739 0901   359 0 B  E DS# Y9 L3\n"
                        "> RT MXR7QP\n"
                        "PNR MXR7QP\n"
                        " 1.WANG/FANG\n"
                        " 2.  MU7034 Y   WE06JAN  PEKSHA HK1   0700 0831          E\n"
                        "> "_s;

// The screen works on a raw pointer to the model, so the model is declared first: members are
// destroyed in reverse order, and the screen goes before what it points to.
struct Screen {
    std::unique_ptr<TerminalProvider> model;
    std::unique_ptr<TerminalScreen> screen;
    TerminalView* view = nullptr;

    explicit Screen(const QString& text) : model(testsupport::modelWithText(text, -1)) {
        screen = std::make_unique<TerminalScreen>(model.get(), nullptr);
        screen->resize(900, 500);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            qFatal("screen not exposed");
        view = screen->state()->terminalView();
        view->setFocus();
        QTRY_VERIFY(view->isLaidOut());
    }

    // A point inside the first character of the first `word` from the line
    // that begins with `line`.
    QPoint pointAt(const QString& line, const QString& word) const {
        const QString text = model->terminalContent();
        // The search for the word starts at the line, so an earlier occurrence is skipped: MXR7QP
        // from the line PNR MXR7QP is not the one in the RT command above it. Both strings must
        // occur in the text, or the offset does not point at the word.
        const qsizetype offset = text.indexOf(word, text.indexOf(line));
        const QPointF caret = view->caretPoint(offset);
        // The caret point is relative to the text, so the inset is added and the scroll positions
        // subtracted to reach viewport coordinates. Two pixels right and half a line down move the
        // point off the character's edge.
        return QPointF(TerminalView::inset + caret.x() + 2 - view->horizontalScrollBar()->value(),
                       TerminalView::inset + caret.y() + view->metrics().lineHeight() / 2 -
                           view->verticalScrollBar()->value())
            .toPoint();
    }

    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    }

    QString lastLine() const {
        const QString text = model->terminalContent();
        return text.mid(text.lastIndexOf(u'\n') + 1);
    }
};

} // namespace

class TstAnswerActions : public QObject {
    Q_OBJECT

private slots:
    void clickPlacesTheEntryUnsent_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("placed");
        QTest::newRow("class code") << u" 2  *FM1016"_s << u"L3"_s << u"> SD2L1"_s;
        QTest::newRow("class without seats") << u" 1-  CZ3249"_s << u"A0"_s << u"> SD1A1"_s;
        QTest::newRow("locator") << u"PNR MXR7QP"_s << u"MXR7QP"_s << u"> RT MXR7QP"_s;
        QTest::newRow("element number") << u" 2.  MU7034"_s << u"2."_s << u"> XE 2"_s;
    }

    void clickPlacesTheEntryUnsent() {
        QFETCH(QString, line);
        QFETCH(QString, word);
        QFETCH(QString, placed);
        Screen s(kAnswer);
        const QString before = s.model->terminalContent();
        s.click(s.pointAt(line, word));
        QCOMPARE(s.lastLine(), placed);
        // The prompt's two characters are in the text already, so they are taken off: placing ">
        // SD2L1", 7 characters long, makes the text 5 longer.
        QCOMPARE(s.model->terminalContent().size(), before.size() + placed.size() - 2);
        QCOMPARE(s.model->cursorOffset(), s.model->terminalContent().size());
        QCOMPARE(s.model->commandHistory().size(), 0); // placed, not sent
    }

    // What the operator typed stays; the entry goes on a prompt of its own.
    void typedTextIsKept() {
        Screen s(kAnswer + u"QTE"_s);
        s.click(s.pointAt(u" 2  *FM1016"_s, u"Y9"_s));
        QVERIFY(s.model->terminalContent().endsWith(u"> QTE\n> SD2Y1"_s));
    }

    void shiftClickInsertsTheElementNumber() {
        Screen s(kAnswer + u"XE "_s);
        // With Shift only the number goes in, without its dot and without a second XE; a plain
        // click on the same code places the whole entry.
        s.click(s.pointAt(u" 2.  MU7034"_s, u"2."_s), Qt::ShiftModifier);
        QCOMPARE(s.lastLine(), u"> XE 2"_s);
    }

    void seatsSettingGoesIntoTheEntry() {
        Screen s(kAnswer);
        // Set to 4 although the code Y3 has the digit 3, so the result shows that the setting
        // decides.
        AnswerSeats::of(s.model.get())->setValue(4);
        s.click(s.pointAt(u" 1-  CZ3249"_s, u"Y3"_s));
        QCOMPARE(s.lastLine(), u"> SD1Y4"_s);
    }

    // The toolbar's box shows and sets the seats of the model it is shown
    // for; each area keeps its own.
    void toolbarSeatsFollowTheAreaInFront() {
        auto first = testsupport::modelWithText(kAnswer, -1);
        auto second = testsupport::modelWithText(kAnswer, -1);
        KeyMap keys(nullptr);
        ScreenBars bars(&keys, nullptr);
        std::unique_ptr<QWidget> toolbar(bars.buildToolbar());
        auto* box = toolbar->findChild<QSpinBox*>(u"seatsSpinBox"_s);
        QVERIFY(box);
        QVERIFY(!box->isEnabled());
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), 9);
        bars.setModel(first.get());
        QCOMPARE(box->value(), 1);
        box->setValue(3);
        QCOMPARE(AnswerSeats::of(first.get())->value(), 3);
        bars.setModel(second.get());
        QCOMPARE(box->value(), 1);
        // This time the model is changed directly, so the box must follow the model as well as
        // write to it, while the first model keeps its 3.
        AnswerSeats::of(second.get())->setValue(7);
        QCOMPARE(box->value(), 7);
        QCOMPARE(AnswerSeats::of(first.get())->value(), 3);
        // QSpinBox limits a value to its range, so 12 arrives in the model as 9.
        box->setValue(12);
        QCOMPARE(AnswerSeats::of(second.get())->value(), 9);
    }

    // Alt+Up steps back from the cursor through the answer above it (the
    // record display), Alt+Down forward; Enter places the framed one.
    void keysStepAndPlace() {
        Screen s(kAnswer);
        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier);
        QVERIFY(s.view->chosenAction());
        QCOMPARE(s.view->chosenAction()->text, u"2."_s);
        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(s.view->chosenAction()->text, u"1."_s);
        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(s.view->chosenAction()->text, u"MXR7QP"_s);
        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier); // the first one stays
        QCOMPARE(s.view->chosenAction()->text, u"MXR7QP"_s);
        QTest::keyClick(s.view, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(s.view->chosenAction()->text, u"1."_s);

        // The frame is drawn around the chosen code.
        const QRect frame = s.view->viewport()->rect().intersected(
            s.view->globalRect(s.view->chosenAction()->textRect)
                .translated(-s.view->viewport()->mapToGlobal(QPoint(0, 0))));
        // Looks for pure green in the four leftmost pixel columns of the frame at half its height,
        // so the exact place of the line may vary a little. The rectangle is computed beforehand,
        // while a code is chosen, because after Enter chosenAction() is null and the same spot is
        // searched again.
        const auto frameEdgeDrawn = [&] {
            const QImage image = s.view->viewport()->grab().toImage();
            for (int x = frame.left(); x <= frame.left() + 3; ++x) {
                if (image.pixelColor(x, frame.center().y()) == QColor(0, 255, 0))
                    return true;
            }
            return false;
        };
        QVERIFY(frameEdgeDrawn());

        QTest::keyClick(s.view, Qt::Key_Return);
        QVERIFY(!s.view->chosenAction());
        QCOMPARE(s.lastLine(), u"> XE 1"_s);
        QVERIFY(!frameEdgeDrawn());
        QCOMPARE(s.model->commandHistory().size(), 0);
    }

    void escapeLeavesAndOtherKeysType() {
        Screen s(kAnswer);
        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier);
        QVERIFY(s.view->chosenAction());
        QTest::keyClick(s.view, Qt::Key_Escape);
        QVERIFY(!s.view->chosenAction());
        QCOMPARE(s.lastLine(), u"> "_s);

        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier);
        // Typing while a code is framed drops the choice, and the character still reaches the
        // prompt instead of being swallowed.
        QTest::keyClicks(s.view, u"I"_s);
        QVERIFY(!s.view->chosenAction());
        QCOMPARE(s.lastLine(), u"> I"_s);
        // Enter now sends what was typed, as always: nothing is placed.
        QCOMPARE(s.model->terminalContent().count(u"XE"_s), 0);
    }

    // A code out of sight is scrolled into it when chosen.
    void steppingScrollsTheCodeIntoSight() {
        QString text = u"> RT MXR7QP\nPNR MXR7QP\n"_s;
        for (int i = 0; i < 80; ++i)
            text += u"REMARK LINE\n"_s;
        Screen s(text + u"> "_s);
        // The 80 remark lines push the locator far above the prompt. Starting from the bottom
        // makes sure it is out of sight, so the key press itself has to scroll.
        s.view->verticalScrollBar()->setValue(s.view->verticalScrollBar()->maximum());
        QTest::keyClick(s.view, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(s.view->chosenAction());
        QCOMPARE(s.view->chosenAction()->text, u"MXR7QP"_s);
        const QRect shown = s.view->globalRect(s.view->chosenAction()->textRect)
                                .translated(-s.view->viewport()->mapToGlobal(QPoint(0, 0)));
        QVERIFY(s.view->viewport()->rect().contains(shown.center()));
    }

    // An answer without codes offers nothing to step to.
    void nothingToStepTo() {
        Screen s(u"> DA\nNO DISPLAY\n> "_s);
        QTest::keyClick(s.view, Qt::Key_Up, Qt::AltModifier);
        QVERIFY(!s.view->chosenAction());
    }
};

QTEST_MAIN(TstAnswerActions)
#include "tst_answer_actions.moc"
