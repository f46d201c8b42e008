/*
 * Sends key and input method events to the terminal view and checks what reaches the model, the
 * gateway and the screen. A new ScreenFixture is started for every test and table row; it supplies
 * the view, the model and a gateway that records requests. Editing keys are applied inside their
 * own event, so those tests compare at once, while tests that depend on a connection or on drawing
 * wait with QTRY macros or for frames. Cursor positions are offsets into the whole text in UTF-16
 * code units, line feeds included.
 */
#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "screens/common/after_frame.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/terminal_line_index.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "support/screen_fixture.h"

using testsupport::ScreenFixture;
using namespace Qt::StringLiterals;

namespace {

// Three prompt lines; offset 7 is behind "> " on the second one.
const QString kLines = QStringLiteral("> AB\n> CDE\n> F");

// Adds up the regions a widget repaints.
class PaintSpy : public QObject {
public:
    // Watches the widget through an event filter, so the widget needs no change. The filter ends
    // when the spy is destroyed.
    PaintSpy(QWidget* widget, QRegion& painted) : m_painted(painted) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on; with true the widget would no longer paint.
        return false;
    }

private:
    // Belongs to the caller and must outlive the spy, so declare the region before it.
    QRegion& m_painted;
};

// One key of a burst: "<Name>" is a named key ("<BS>", "<BS*>" held down
// and repeating, "<Left>", "<C-a>" Control+A as X delivers it), anything else
// is a key that types its text.
QKeyEvent* keyEvent(const QString& token) {
    // The text is held apart from the key because a chord can carry text that must not be typed,
    // such as "\x01" for Control+A.
    struct Named {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
    };
    static const QHash<QString, Named> named = {
        {u"<BS>"_s, {Qt::Key_Backspace, Qt::NoModifier, u"\b"_s, false}},
        {u"<BS*>"_s, {Qt::Key_Backspace, Qt::NoModifier, u"\b"_s, true}},
        {u"<Del>"_s, {Qt::Key_Delete, Qt::NoModifier, u"\x7f"_s, false}},
        {u"<Left>"_s, {Qt::Key_Left, Qt::NoModifier, {}, false}},
        {u"<Right>"_s, {Qt::Key_Right, Qt::NoModifier, {}, false}},
        {u"<Up>"_s, {Qt::Key_Up, Qt::NoModifier, {}, false}},
        {u"<Down>"_s, {Qt::Key_Down, Qt::NoModifier, {}, false}},
        {u"<Home>"_s, {Qt::Key_Home, Qt::NoModifier, {}, false}},
        {u"<End>"_s, {Qt::Key_End, Qt::NoModifier, {}, false}},
        {u"<C-a>"_s, {Qt::Key_A, Qt::ControlModifier, u"\x01"_s, false}},
        {u"<C-x>"_s, {Qt::Key_X, Qt::ControlModifier, u"\x18"_s, false}},
        {u"<M-c>"_s, {Qt::Key_C, Qt::MetaModifier, u"c"_s, false}},
    };
    // The event is created on the heap because QCoreApplication::postEvent takes ownership of it.
    // Do not pass it to sendEvent without deleting it.
    if (const auto found = named.constFind(token); found != named.constEnd())
        return new QKeyEvent(QEvent::KeyPress, found->key, found->modifiers, found->text,
                             found->autoRepeat);
    // Qt's codes for letters equal their capitals, so "a" becomes Qt::Key_A while the typed text
    // stays "a". The token must not be empty.
    return new QKeyEvent(QEvent::KeyPress, int(token.at(0).toUpper().unicode()), Qt::NoModifier,
                         token);
}

// Splits by code unit, so it suits plain letters; an emoji would fall apart into two halves.
QStringList letters(const QString& text) {
    QStringList keys;
    for (QChar c : text)
        keys << QString(c);
    return keys;
}

// The bounding box of the pixels that differ between two images of one size.
QRect difference(const QImage& a, const QImage& b) {
    // Starts as a null rectangle, which a union ignores. Equal images therefore give an empty box,
    // and the first differing pixel sets its position.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// The tests reach everything through the fixture, so a test function has to set its own text and
// cursor before it sends events.
class TstTerminalInput : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every table row too, so insert mode, history and requests do not
    // carry over from one row to the next.
    void init() {
        m_fixture = std::make_unique<ScreenFixture>();
        QVERIFY(m_fixture->start());
    }
    // Destroys the screen before the next init builds another one.
    void cleanup() { m_fixture.reset(); }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<qsizetype>("expectedCursor");
        QTest::addColumn<bool>("expectedInsertMode");

        const int none = Qt::NoModifier;
        // The lines start at 0, 5 and 11. Offset 7 is column 2 of the second line, right before
        // "C", so Left gives 6 and Right gives 8.
        QTest::newRow("left") << int(Qt::Key_Left) << none << false << kLines << qsizetype(6)
                              << true;
        // Shift starts no selection here, and Control below does not jump by words: both move by
        // one character like the plain key.
        QTest::newRow("shift+left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << false
                                    << kLines << qsizetype(6) << true;
        QTest::newRow("left repeated")
            << int(Qt::Key_Left) << none << true << kLines << qsizetype(6) << true;
        QTest::newRow("right") << int(Qt::Key_Right) << none << false << kLines << qsizetype(8)
                               << true;
        QTest::newRow("ctrl+right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << false
                                    << kLines << qsizetype(8) << true;
        // Up and Down keep column 2: 0 + 2 = 2 and 11 + 2 = 13.
        QTest::newRow("up") << int(Qt::Key_Up) << none << false << kLines << qsizetype(2) << true;
        QTest::newRow("down") << int(Qt::Key_Down) << none << false << kLines << qsizetype(13)
                              << true;
        // Home goes to the real start of the line at 5, in front of the "> ", and End to 10, just
        // before the line feed.
        QTest::newRow("home") << int(Qt::Key_Home) << none << false << kLines << qsizetype(5)
                              << true;
        QTest::newRow("end") << int(Qt::Key_End) << none << false << kLines << qsizetype(10)
                             << true;
        // All three lines fit on one page, so Page Up lands on the first line and Page Down on the
        // last, again in column 2.
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << false << kLines << qsizetype(2)
                                 << true;
        QTest::newRow("page down")
            << int(Qt::Key_PageDown) << none << false << kLines << qsizetype(13) << true;
        // Removes the "C" behind the cursor; the cursor itself stays at 7.
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << false
                                << QStringLiteral("> AB\n> DE\n> F") << qsizetype(7) << true;
        QTest::newRow("alt+delete") << int(Qt::Key_Delete) << int(Qt::AltModifier) << false
                                    << QStringLiteral("> AB\n> DE\n> F") << qsizetype(7) << true;
        // The other rows expect insert mode to be on, so one press of Insert switches it off and
        // leaves text and cursor alone.
        QTest::newRow("insert") << int(Qt::Key_Insert) << none << false << kLines << qsizetype(7)
                                << false;
    }

    // Each listed key becomes its model operation, modifiers or not.
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, expectedText);
        QFETCH(qsizetype, expectedCursor);
        QFETCH(bool, expectedInsertMode);

        // Puts the cursor at the offset from which the expected values in the table are counted.
        m_fixture->setText(kLines, 7);
        m_fixture->press(Qt::Key(key), Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);

        TerminalProvider* model = m_fixture->model();
        QCOMPARE(model->terminalContent(), expectedText);
        QCOMPARE(model->cursorOffset(), expectedCursor);
        QCOMPARE(model->insertMode(), expectedInsertMode);
    }

    void enterSendsTheCommand() {
        QVERIFY(m_fixture->connectSession());
        // The text of the event decides what is typed, not the key code: Key_A carries "AV" here.
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV"));
        QTRY_VERIFY(m_fixture->model()->terminalContent().endsWith(QLatin1String("> AV")));
        m_fixture->press(Qt::Key_Return);
        // The request goes out asynchronously, hence the wait. The quoted "AV" in its body shows
        // that the prompt sign is not sent along.
        QTRY_COMPARE(m_fixture->gateway.lastRequest().path, QByteArray("/api/v1/command"));
        QVERIFY(m_fixture->gateway.lastRequest().body.contains("\"AV\""));
        QVERIFY(m_fixture->view()->hasFocus());
    }

    // In assistant mode Enter goes to the assistant, also without a configuration.
    void enterInAssistantModeNeverSendsACommand() {
        QVERIFY(m_fixture->connectSession());
        TerminalProvider* model = m_fixture->model();
        model->toggleAiMode();
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV PEK"));
        QTRY_VERIFY(model->terminalContent().endsWith(QLatin1String("> AV PEK")));
        // Taken after typing and before Enter, so that the comparisons below cover the effect of
        // Enter alone.
        const QString before = model->terminalContent();
        const int requestsBefore = m_fixture->gateway.requestCount();

        // The keypad's Enter; the tests around this one use Return.
        m_fixture->press(Qt::Key_Enter);
        // A missing request cannot be waited for, so two frames give a wrong one time to show
        // before the counts are compared.
        QVERIFY(m_fixture->waitFrames(2));

        QCOMPARE(model->terminalContent(), before);
        QCOMPARE(m_fixture->gateway.requestCount(), requestsBefore);
        QVERIFY(model->commandHistory().isEmpty());
        SnackBar* notice = SnackBar::current(m_fixture->screen());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("请先在设置中配置 LLM"));
    }

    void enterInAssistantModeWithConfigurationAsksTheAssistant() {
        // The answer has to be in place before Enter sends the request.
        m_fixture->gateway.reply("POST", "/api/v1/chat",
                                 {200, "application/json", R"({"type":"explain","message":"ok"})"});
        QVERIFY(m_fixture->connectSession());
        TerminalProvider* model = m_fixture->model();
        // With a configuration set, the same key leads to a request instead of the notice checked
        // in the test above.
        model->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"), QStringLiteral("k"),
                                      QStringLiteral("m")));
        model->toggleAiMode();
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV PEK"));
        QTRY_VERIFY(model->terminalContent().endsWith(QLatin1String("> AV PEK")));
        m_fixture->press(Qt::Key_Return);
        // The assistant's message is written into the terminal text behind "[AI] ". What was asked
        // stays out of the command history.
        QTRY_VERIFY(model->terminalContent().contains(QLatin1String("[AI] ok")));
        QCOMPARE(m_fixture->gateway.lastRequest().path, QByteArray("/api/v1/chat"));
        QVERIFY(model->commandHistory().isEmpty());
    }

    void textOfOneEventIsOneInsertion() {
        m_fixture->setText(QStringLiteral("> "));
        // Created after setText, so the change made by the preparation is not counted.
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("ab"));
        // Applied within the key's own event.
        QCOMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> ab"));
        // One signal for two characters: inserting them one by one would give 2 and make listeners
        // work twice.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_fixture->model()->cursorOffset(), qsizetype(4));
    }

    void typedCharactersKeepTheirOrder() {
        m_fixture->setText(QStringLiteral("> "));
        // No text is passed for these two keys, and the test still expects the small letters "d"
        // and "a".
        m_fixture->press(Qt::Key_D);
        m_fixture->press(Qt::Key_A);
        m_fixture->press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        m_fixture->press(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> da 1"));
    }

    void bursts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qsizetype>("expectedCursor");

        const QString twenty = u"abcdefghijklmnopqrst"_s;
        QTest::newRow("twenty letters")
            << u"> "_s << letters(twenty) << u"> "_s + twenty << qsizetype(22);
        // The first event is a fresh press and the other 19 are repeats, as from a key held down.
        // They remove the twenty letters and stop right behind "> ".
        QStringList backspaces;
        for (int i = 0; i < 20; ++i)
            backspaces << (i == 0 ? u"<BS>"_s : u"<BS*>"_s);
        QTest::newRow("twenty letters, twenty backspaces")
            << u"> "_s << letters(twenty) + backspaces << u"> "_s << qsizetype(2);
        QTest::newRow("backspace then a letter")
            << u"> abc"_s << QStringList{u"<BS>"_s, u"x"_s} << u"> abx"_s << qsizetype(5);
        // Control+A carries the text "\x01". It must neither be inserted nor select the line, or
        // "x" would replace everything.
        QTest::newRow("control+a then a letter")
            << u"> ab"_s << QStringList{u"<C-a>"_s, u"x"_s} << u"> abx"_s << qsizetype(5);
        // From 5, two Lefts lead to 3 and "x" gives "> axbc". Right moves to 5, "y" gives ">
        // axbyc", and End and "z" finish at 8.
        QTest::newRow("arrows between letters")
            << u"> abc"_s << QStringList{u"<Left>"_s, u"<Left>"_s, u"x"_s, u"<Right>"_s,
                                         u"y"_s,      u"<End>"_s,  u"z"_s}
            << u"> axbycz"_s << qsizetype(8);
        // Up keeps column 4 and reaches the end of the first line, and Home goes to 0. Two Deletes
        // remove "> ", Down lands at 3, and "1" goes in front of the second prompt.
        QTest::newRow("up, down, home, delete")
            << u"> AB\n> CD"_s
            << QStringList{u"<Up>"_s, u"<Home>"_s, u"<Del>"_s, u"<Del>"_s, u"<Down>"_s, u"1"_s}
            << u"AB\n1> CD"_s << qsizetype(4);
        // Meta+C carries the printable text "c", so a check for control characters is not enough:
        // the modifier must stop it. The last, plain "c" is typed.
        QTest::newRow("chords type nothing")
            << u"> ab"_s << QStringList{u"<C-x>"_s, u"<M-c>"_s, u"c"_s} << u"> abc"_s
            << qsizetype(5);
    }

    // Keys posted in one batch, as a held key or a busy moment delivers them:
    // every key is applied in its own event, in order.
    void bursts() {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        QFETCH(qsizetype, expectedCursor);

        m_fixture->setText(text);
        TerminalView* view = m_fixture->view();
        // Posting queues the events without handling them. The comparison after the loop proves
        // that the whole batch is still waiting.
        for (const QString& key : keys)
            QCoreApplication::postEvent(view, keyEvent(key));
        QCOMPARE(m_fixture->model()->terminalContent(), text);
        // Delivers the batch in one go; an edit put off to a later timer or frame would be missing
        // in the comparison that follows.
        QCoreApplication::processEvents();

        QCOMPARE(m_fixture->model()->terminalContent(), expected);
        QCOMPARE(m_fixture->model()->cursorOffset(), expectedCursor);
        QVERIFY(view->hasFocus());
    }

    // A composition is drawn at the cursor, underlined, and leaves the model alone.
    void preeditIsDrawnAtTheCursorAndLeavesTheModel() {
        m_fixture->setText(u"> AV PEK\n> "_s);
        TerminalView* view = m_fixture->view();
        // A steady bar: the blink would otherwise change the images below.
        m_fixture->view()->setCursorBarVisible(false);
        QVERIFY(m_fixture->waitFrames(1));
        // The reference picture, used twice: to find what the composition draws, and to prove that
        // cancelling it restores every pixel.
        const QImage before = view->viewport()->grab().toImage();
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);

        m_fixture->compose(u"bei"_s);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_fixture->model()->terminalContent(), u"> AV PEK\n> "_s);
        QCOMPARE(view->preeditText(), u"bei"_s);
        const QImage during = view->viewport()->grab().toImage();

        const QRect area = difference(before, during);
        // The cursor rectangle is given in the view's coordinates and the pictures in the
        // viewport's, so the viewport's position is taken off.
        const QRect cursor = view->cursorRectangle().translated(-view->viewport()->pos());
        QVERIFY(!area.isEmpty());
        // The text must begin within one pixel of the cursor's left edge. Below the bar three
        // pixels are allowed, which leaves room for the underline.
        QVERIFY2(area.left() >= cursor.left() - 1 && area.left() <= cursor.left() + 1 &&
                     area.top() >= cursor.top() - 1 && area.bottom() <= cursor.bottom() + 3,
                 qPrintable(u"drawn at %1,%2 %3x%4, cursor at %5,%6"_s.arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .arg(cursor.x())
                                .arg(cursor.y())));
        // The underline: a row lit across the composed text.
        const QRgb background = during.pixel(area.right() + 4, area.top());
        // Looks for a single row that is lit without a gap. Letters have gaps between them, so
        // their rows do not pass.
        bool underlined = false;
        for (int y = area.top(); y <= area.bottom() && !underlined; ++y) {
            int lit = 0;
            for (int x = area.left() + 1; x <= area.right() - 3; ++x)
                lit += during.pixel(x, y) != background ? 1 : 0;
            // The inner loop runs from left + 1 to right - 3, which is width - 4 pixels: for a
            // width of 24, all 20 of them must be lit. Change the margins and this number
            // together.
            underlined = lit == area.width() - 4;
        }
        QVERIFY(underlined);

        // Cancelled: nothing stays behind, on screen or in the model.
        QInputMethodEvent cancel;
        // An event with neither preedit nor commit text is how an input method ends a composition
        // without a result.
        QApplication::sendEvent(view, &cancel);
        QCOMPARE(view->preeditText(), QString());
        QCOMPARE(view->viewport()->grab().toImage(), before);
        QCOMPARE(changed.count(), 0);
    }

    // The commit is one insertion; a later composition starts behind it.
    void commitIsOneInsertion() {
        m_fixture->setText(u"> "_s);
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);
        m_fixture->compose(u"ni"_s);
        // Commits "你" and starts composing "hao". The commit alone may count as a change, so the
        // signal count is 1 and the model does not contain "hao".
        m_fixture->composeAfterCommit(u"你"_s, u"hao"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_fixture->model()->terminalContent(), u"> 你"_s);
        QCOMPARE(m_fixture->view()->preeditText(), u"hao"_s);

        m_fixture->commit(u"好吗"_s);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_fixture->model()->terminalContent(), u"> 你好吗"_s);
        // The prompt takes two code units and the three characters one each: 2 + 3 = 5.
        QCOMPARE(m_fixture->model()->cursorOffset(), qsizetype(5));
        QCOMPARE(m_fixture->view()->preeditText(), QString());
    }

    // The start is relative to the cursor, and a cursor of -1 in the table puts it at the end of
    // the text.
    void replacementRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("cursor");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qsizetype>("expectedCursor");

        // The cursor is at 6. Start -2 and length 2 cover "cd", and "X" takes their place, which
        // leaves the cursor at 5.
        QTest::newRow("two before the cursor")
            << u"> abcd"_s << qsizetype(-1) << u"X"_s << -2 << 2 << u"> abX"_s << qsizetype(5);
        QTest::newRow("one after the cursor")
            << u"> abcd"_s << qsizetype(4) << u"X"_s << 0 << 1 << u"> abXd"_s << qsizetype(5);
        // An empty commit text with a length removes characters without inserting any, and must
        // not be skipped as an empty event.
        QTest::newRow("removal only")
            << u"> abcd"_s << qsizetype(-1) << QString() << -1 << 1 << u"> abc"_s << qsizetype(5);
        // The second line starts at 5, so a start of -20 is held there instead of reaching into
        // the line above. It replaces the ">" and leaves the cursor at 6.
        QTest::newRow("kept within the cursor's line")
            << u"> ab\n> cd"_s << qsizetype(-1) << u"X"_s << -20 << 1 << u"> ab\nX cd"_s
            << qsizetype(6);
        // On a long line the input method was told 1,024 code units each side.
        const QString longLine = u"> "_s + QString(3000, u'a');
        // The line has 3,002 code units with the cursor at the end. A start of -5000 is held at
        // 3002 - 1024 = 1978, where one "a" becomes "X", and 1,023 remain behind it.
        QTest::newRow("kept within what the input method was told")
            << longLine << qsizetype(-1) << u"X"_s << -5000 << 1
            << longLine.first(longLine.size() - 1024) + u"X"_s + QString(1023, u'a')
            << qsizetype(longLine.size() - 1024 + 1);
    }

    // Builds the event by hand, because the table needs the start and length that go with the
    // commit text.
    void replacementRange() {
        QFETCH(QString, text);
        QFETCH(qsizetype, cursor);
        QFETCH(QString, commit);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QFETCH(qsizetype, expectedCursor);

        m_fixture->setText(text, cursor);
        QInputMethodEvent event;
        event.setCommitString(commit, start, length);
        // sendEvent returns after the view has handled the event, so the model can be compared at
        // once.
        QApplication::sendEvent(m_fixture->view(), &event);
        QCOMPARE(m_fixture->model()->terminalContent(), expected);
        QCOMPARE(m_fixture->model()->cursorOffset(), expectedCursor);
    }

    // The input method is told the terminal cursor, so candidate windows open
    // there, and the cursor's line as the text around it.
    void inputMethodIsToldTheCursor() {
        m_fixture->setText(kLines, 7);
        TerminalView* view = m_fixture->view();
        // Works out the rectangle independently of the view's answer: the caret point in the text,
        // moved by the inset and the scroll position, 2 by 18 in size, then shifted into the
        // view's coordinates. It reads the scroll bars at the time of the call, so call it after
        // the key that may scroll.
        const auto expectedRect = [view](qsizetype offset) {
            const QPointF caret = view->caretPoint(offset);
            return QRectF(caret +
                              QPointF(TerminalView::inset - view->horizontalScrollBar()->value(),
                                      TerminalView::inset - view->verticalScrollBar()->value()),
                          QSizeF(2, 18))
                .translated(view->viewport()->pos())
                .toAlignedRect();
        };
        QCOMPARE(view->inputMethodQuery(Qt::ImEnabled).toBool(), true);
        QCOMPARE(view->inputMethodQuery(Qt::ImCursorRectangle).toRect(), expectedRect(7));
        QCOMPARE(view->inputMethodQuery(Qt::ImSurroundingText).toString(), u"> CDE"_s);
        // Counted within the surrounding text, not the whole terminal: 7 minus the line start 5 is
        // 2. Cursor and anchor being equal tells the input method that nothing is selected.
        QCOMPARE(view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
        QCOMPARE(view->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 2);
        QCOMPARE(view->inputMethodQuery(Qt::ImFont).value<QFont>(), view->lineIndex().font());

        m_fixture->press(Qt::Key_Down);
        const QRect moved = expectedRect(13);
        QCOMPARE(view->inputMethodQuery(Qt::ImCursorRectangle).toRect(), moved);
        // QInputMethod reports in window coordinates, so the view's rectangle is mapped to the
        // window before the comparison.
        QCOMPARE(QGuiApplication::inputMethod()->cursorRectangle().toRect(),
                 QRect(view->mapTo(view->window(), moved.topLeft()), moved.size()));
    }

    // Composing repaints the cursor's row near the cursor, never the whole text.
    void composingRepaintsOnlyAtTheCursor() {
        QString text;
        // Short enough that the scroll has nowhere to go.
        for (int i = 0; i < 10; ++i)
            text += QStringLiteral("%1 CA1501 PEK SHA\n").arg(i);
        m_fixture->setText(text + QStringLiteral("> "));
        // Lets the painting caused by setText finish before the spy starts, otherwise the whole
        // screen would be counted.
        QVERIFY(m_fixture->waitFrames(2));
        QWidget* viewport = m_fixture->view()->viewport();
        QRegion painted;
        PaintSpy spy(viewport, painted);

        // Focusing and scrolling to the cursor are part of the measurement: with everything in
        // view they must not cause a large repaint either.
        m_fixture->state()->ensureFocus();
        m_fixture->state()->scrollCursorToComfort();
        m_fixture->compose(QStringLiteral("ni"));
        // Frames of the probe row only: waitFrames would repaint the screen.
        QWidget* probe = m_fixture->screen()->findChild<QWidget*>(QStringLiteral("frameProbe"));
        // The probe is found by its object name, so renaming it in the screen stops the test here.
        QVERIFY(probe);
        // Four frames in a row also catch a repaint that comes late. The flag is captured by
        // reference, so each round waits for its own frame before the flag goes away.
        for (int i = 0; i < 4; ++i) {
            bool drawn = false;
            afterNextFrame(probe, [&drawn] { drawn = true; });
            QTRY_VERIFY(drawn);
        }
        // The regions were added up, so two small repaints far apart make a large bounding box and
        // fail too. A height of 22 leaves room for about one text row.
        QVERIFY2(painted.boundingRect().width() <= 40 && painted.boundingRect().height() <= 22,
                 qPrintable(QStringLiteral("painted %1x%2")
                                .arg(painted.boundingRect().width())
                                .arg(painted.boundingRect().height())));
        // Comes after the measurement, since a commit changes the text and may repaint more.
        m_fixture->commit(QStringLiteral("你"));
        QCOMPARE(m_fixture->model()->terminalContent(), text + QStringLiteral("> 你"));
    }

    void graphemes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qsizetype>("expectedCursor");

        // The pair fills offsets 3 and 4, and "b" is at 5. Left from 5 must therefore go to 3, and
        // Backspace must take both halves.
        const QString emoji = u"> a\U0001F600b"_s;          // a, grinning face (a pair), b
        // The accent is a code unit of its own at 3, so the visible letter runs from 2 to 4.
        const QString combining = u"> e\u0301x"_s;          // e with a combining acute
        const QString thumbs = u"> \U0001F44D\U0001F3FD"_s; // thumbs up, skin tone
        const int left = Qt::Key_Left, right = Qt::Key_Right;
        const int backspace = Qt::Key_Backspace, del = Qt::Key_Delete;
        QTest::newRow("pair: left") << emoji << qsizetype(5) << left << emoji << qsizetype(3);
        QTest::newRow("pair: right") << emoji << qsizetype(3) << right << emoji << qsizetype(5);
        QTest::newRow("pair: backspace")
            << emoji << qsizetype(5) << backspace << u"> ab"_s << qsizetype(3);
        QTest::newRow("pair: delete") << emoji << qsizetype(3) << del << u"> ab"_s << qsizetype(3);
        QTest::newRow("mark: left")
            << combining << qsizetype(4) << left << combining << qsizetype(2);
        QTest::newRow("mark: right")
            << combining << qsizetype(2) << right << combining << qsizetype(4);
        QTest::newRow("mark: backspace")
            << combining << qsizetype(4) << backspace << u"> x"_s << qsizetype(2);
        QTest::newRow("mark: delete")
            << combining << qsizetype(2) << del << u"> x"_s << qsizetype(2);
        // Two surrogate pairs form one visible character here, so a single key crosses or removes
        // four code units, from 6 to 2.
        QTest::newRow("sequence: left") << thumbs << qsizetype(6) << left << thumbs << qsizetype(2);
        QTest::newRow("sequence: right")
            << thumbs << qsizetype(2) << right << thumbs << qsizetype(6);
        QTest::newRow("sequence: backspace")
            << thumbs << qsizetype(6) << backspace << u"> "_s << qsizetype(2);
        QTest::newRow("sequence: delete")
            << thumbs << qsizetype(2) << del << u"> "_s << qsizetype(2);
        // Column 3 of the line above lies inside the first pair.
        const QString pairs = u"> \U0001F600\U0001F600\n> abc"_s;
        // The second line starts at 7, so 10 is column 3. On the first line that is the middle of
        // the pair at 2 and 3, and the cursor steps back to 2.
        QTest::newRow("up into a pair")
            << pairs << qsizetype(10) << int(Qt::Key_Up) << pairs << qsizetype(2);
        // A line feed counts as one step: from the start of the second line at 7 to the end of the
        // first at 6.
        QTest::newRow("left over a line feed")
            << pairs << qsizetype(7) << left << pairs << qsizetype(6);
    }

    // Whole characters move and go; no half of a surrogate pair is ever left.
    void graphemes() {
        QFETCH(QString, text);
        QFETCH(qsizetype, cursor);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(qsizetype, expectedCursor);

        m_fixture->setText(text, cursor);
        m_fixture->press(Qt::Key(key));
        const QString& result = m_fixture->model()->terminalContent();
        QCOMPARE(result, expected);
        QCOMPARE(m_fixture->model()->cursorOffset(), expectedCursor);
        // The inner ++i steps over the low half of a pair once it is checked, so a low half met in
        // the other branch has no partner.
        for (qsizetype i = 0; i < result.size(); ++i) {
            if (result[i].isHighSurrogate())
                QVERIFY(i + 1 < result.size() && result[++i].isLowSurrogate());
            else
                QVERIFY(!result[i].isLowSurrogate());
        }
    }

    // The two repeats carry the autorepeat flag and each removes one more letter with a signal of
    // its own, which makes three signals in all. The prompt is left.
    void backspaceIsOneBackspacePerKeyDown() {
        m_fixture->setText(QStringLiteral("> abc"));
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);
        m_fixture->press(Qt::Key_Backspace);
        QCOMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> ab"));
        QCOMPARE(changed.count(), 1);

        m_fixture->press(Qt::Key_Backspace, Qt::NoModifier, QString(), true);
        QCOMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> a"));
        m_fixture->press(Qt::Key_Backspace, Qt::NoModifier, QString(), true);
        QCOMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> "));
        QCOMPARE(changed.count(), 3);
    }

    // Key-up events change nothing.
    void keyReleaseIsIgnored() {
        m_fixture->setText(kLines, 7);
        // Sends a release without a press before it. Handled like a press, it would move the
        // cursor to 6.
        QTest::keyRelease(m_fixture->view(), Qt::Key_Left);
        QCOMPARE(m_fixture->model()->cursorOffset(), qsizetype(7));
    }

private:
    // Null between cleanup and the next init, so the fixture may be used just inside a running
    // test.
    std::unique_ptr<ScreenFixture> m_fixture;
};

// The view is a widget, so the main function made here has to create a QApplication. The moc
// include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstTerminalInput)
#include "tst_terminal_input.moc"
