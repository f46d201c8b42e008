/*
 * Drives a terminal view through Qt's accessibility interfaces and checks that a screen reader
 * gets the same text, caret, selection, links and edits that the view and its model hold. The
 * first tests query the view built by the fixture. The later ones mostly take a revision mark,
 * edit a model or a bare buffer, ask for the edits since that mark, turn them into changes and
 * replay those on the old text. The mark, and the excerpt of old text where one is used, must be
 * taken before the first edit, because removed characters are no longer in the final text.
 */
#include <QAccessible>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "providers/terminal_provider.h"
#include "support/screen_fixture.h"
#include "text/terminal_buffer.h"
#include "view/terminal_view.h"
#include "view/terminal_view_accessible.h"
#include "view/terminal_view_accessible_events.h"

namespace {

using Change = TerminalViewAccessibleEvents::Change;

// The text a reader holds after applying what it heard to what it had.
QString replay(QString text, const QList<Change>& changes) {
    // Order matters: each position counts in the text as the earlier changes left it, not in the
    // original. A removal uses only the length of its text, so replay gives the same result
    // whether the removed characters were reported correctly or as blanks;
    // removedTextIsHeardAsRemoved checks their content itself.
    for (const Change& change : changes) {
        if (change.inserted)
            text.insert(change.position, change.text);
        else
            text.remove(change.position, change.text.size());
    }
    return text;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. init and cleanup run around every row, so no row sees the text, caret or
// selection left by another.
class TestTerminalViewAccessible : public QObject {
    Q_OBJECT

private:
    // Owns the view and model under test; valid only between init and cleanup, so pointers
    // obtained through it must not be kept across rows.
    std::unique_ptr<testsupport::ScreenFixture> f;

    // Asked afresh on each call instead of stored, since the view behind it is replaced for every
    // row.
    QAccessibleInterface* terminal() const {
        return QAccessible::queryAccessibleInterface(f->view());
    }
    QAccessibleTextInterface* text() const { return terminal()->textInterface(); }

private slots:
    // Runs once, ahead of the first init, so the installation is in place before any view is
    // queried.
    void initTestCase() { TerminalViewAccessible::install(); }

    void init() {
        f = std::make_unique<testsupport::ScreenFixture>();
        // A failure here makes Qt Test skip the test body, so the tests can use the fixture
        // without checking it again.
        QVERIFY(f->start());
    }

    void cleanup() { f.reset(); }

    // Each code in sight is a link whose name says what pressing it does;
    // a press acts as a tap does.
    void codesAreLinksWithTheirAction_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry"); // empty: a web link
        // The Y and the 4 in the expected name come from the token Y4 at the end of the flight
        // line that the test sets below.
        QTest::newRow("class code")
            << QStringLiteral("舱位 Y，4 座，订座") << QStringLiteral("SD1Y1");
        QTest::newRow("locator") << QStringLiteral("记录 MXR7QP，提取")
                                 << QStringLiteral("RT MXR7QP");
        // The 2 in both the name and the entry is the number that opens the line " 2.  MU7034".
        QTest::newRow("element") << QStringLiteral("第 2 项，取消") << QStringLiteral("XE 2");
        // The name is the label in square brackets, not the address behind it.
        QTest::newRow("web link") << QStringLiteral("官网") << QString();
    }

    void codesAreLinksWithTheirAction() {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        f->setText(QStringLiteral("> AV PEKSHA\n 1-  CZ3249  PEKSHA 0639 0808   320 0 G  E DS# Y4\n"
                                  "PNR MXR7QP\n 2.  MU7034 Y   WE06JAN  PEKSHA HK1   0700 0831  E\n"
                                  "[官网](https://bank.example/)\n> "),
                   0);
        QAccessibleInterface* iface = terminal();
        QAccessibleInterface* link = nullptr;
        // Collects every link name seen, so that a failed lookup prints what was there instead of
        // the expected name.
        QStringList names;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            // A child may be null or something other than a link; both are passed over.
            if (!child || child->role() != QAccessible::Link)
                continue;
            names << child->text(QAccessible::Name);
            if (child->text(QAccessible::Name) == name)
                link = child;
        }
        QVERIFY2(link, qPrintable(names.join(u" | ")));
        QCOMPARE(iface->indexOfChild(link) >= 0, true);
        QCOMPARE(link->parent(), iface);
        QVERIFY(link->rect().isValid());
        QVERIFY(link->actionInterface());
        QCOMPARE(link->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
        // Both spies have to exist before the press. The counts are read right after doAction with
        // no waiting, so the signal must be emitted within that call.
        QSignalSpy placed(f->view(), &TerminalView::entryRequested);
        QSignalSpy opened(f->view(), &TerminalView::linkActivated);
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // An empty entry marks the web link row, which must open an address; the other rows must
        // ask for their entry text.
        if (entry.isEmpty()) {
            QCOMPARE(opened.count(), 1);
            QCOMPARE(opened.first().at(0).toString(), QStringLiteral("https://bank.example/"));
        } else {
            QCOMPARE(placed.count(), 1);
            QCOMPARE(placed.first().at(0).toString(), entry);
        }
        // The same code keeps its object while it stays in sight.
        const int again = iface->indexOfChild(link);
        QCOMPARE(iface->child(again), link);
    }

    void terminalWithTheModelsTextAndCaret() {
        f->setText(QStringLiteral("> AV PEKSHA\n 1 CA1501 DS# F8\n> "), 5);
        QAccessibleInterface* iface = terminal();
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Terminal);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("终端"));
        QVERIFY(iface->state().focusable);
        QVERIFY(iface->state().multiLine);
        QVERIFY(text());
        // Offsets and counts are in UTF-16 code units, as in QString, which lets model offsets and
        // reader offsets be compared directly.
        QCOMPARE(text()->characterCount(), int(f->model()->terminalContent().size()));
        QCOMPARE(text()->text(0, text()->characterCount()), f->model()->terminalContent());
        // The end offset is exclusive: 2 to 4 covers the characters at 2 and 3.
        QCOMPARE(text()->text(2, 4), QStringLiteral("AV"));
        QCOMPARE(text()->cursorPosition(), 5);

        // The caret also moves the other way: a position set through the interface must arrive in
        // the model.
        text()->setCursorPosition(8);
        QCOMPARE(f->model()->cursorOffset(), 8);
    }

    void textAtBoundary_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("start");

        // Held as int to fit the int column; the test casts back to TextBoundaryType when it makes
        // the call.
        const int line = QAccessible::LineBoundary;
        const int word = QAccessible::WordBoundary;
        const int character = QAccessible::CharBoundary;
        // "> AV PEKSHA\n 1 CA1501\n> "
        QTest::newRow("first line") << 3 << line << QStringLiteral("> AV PEKSHA\n") << 0;
        // Offset 11 is the line feed itself, which belongs to the line it ends; offset 12 already
        // starts the next line.
        QTest::newRow("on the line feed") << 11 << line << QStringLiteral("> AV PEKSHA\n") << 0;
        QTest::newRow("middle line") << 12 << line << QStringLiteral(" 1 CA1501\n") << 12;
        // Offset 24 equals the length of the text, one past the last character. It must still give
        // the last line, 22 to 24, and not an empty result.
        QTest::newRow("last line, at the end") << 24 << line << QStringLiteral("> ") << 22;
        // The word runs from 5 to 11, so the line feed at 11 is left out, unlike in the line rows.
        QTest::newRow("word") << 7 << word << QStringLiteral("PEKSHA") << 5;
        QTest::newRow("word on the second line") << 17 << word << QStringLiteral("CA1501") << 15;
        QTest::newRow("character") << 2 << character << QStringLiteral("A") << 2;
    }
    void textAtBoundary() {
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(QString, expected);
        QFETCH(int, start);
        f->setText(QStringLiteral("> AV PEKSHA\n 1 CA1501\n> "));
        // Starts at -1, which no row expects, so an offset that the call leaves unset fails the
        // comparison.
        int from = -1;
        int to = -1;
        QCOMPARE(text()->textAtOffset(offset, QAccessible::TextBoundaryType(boundary), &from, &to),
                 expected);
        QCOMPARE(from, start);
        QCOMPARE(to, start + int(expected.size()));
    }

    // A reader finds a character where it is drawn and back.
    void characterRectanglesMatchOffsets() {
        f->setText(QStringLiteral("> AV PEKSHA\n 1 CA1501 DS# F8\n> "));
        // Character rectangles are in screen coordinates, so the viewport is mapped to global
        // before the two are compared.
        const QRect viewport(f->view()->viewport()->mapToGlobal(QPoint(0, 0)),
                             f->view()->viewport()->size());
        QRect previous;
        // The order of offsets counts, because each cell is compared with the one before: 5 lies
        // to the right of 2 on the same row, and 13 is on the row below 5.
        for (int offset : {0, 2, 5, 13, 20}) {
            const QRect cell = text()->characterRect(offset);
            QVERIFY2(viewport.contains(cell), qPrintable(QString::number(offset)));
            QVERIFY(cell.width() > 0 && cell.height() > 0);
            // The centre is used so that the point falls well inside the cell and not on an edge
            // shared with a neighbour.
            QCOMPARE(text()->offsetAtPoint(cell.center()), offset);
            if (offset == 5)
                QVERIFY(cell.left() > previous.left() && cell.top() == previous.top());
            if (offset == 13)
                QVERIFY(cell.top() > previous.top());
            previous = cell;
        }
        // An offset before the text gives a null rectangle, and a point outside the viewport gives
        // offset -1.
        QVERIFY(text()->characterRect(-1).isNull());
        QCOMPARE(text()->offsetAtPoint(viewport.topLeft() - QPoint(5, 5)), -1);
    }

    void selectionFollowsTheView() {
        f->setText(QStringLiteral("> AV PEKSHA\n> "));
        QCOMPARE(text()->selectionCount(), 0);
        f->drag(2, 4);
        QCOMPARE(text()->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text()->selection(0, &start, &end);
        QCOMPARE(start, 2);
        QCOMPARE(end, 4);

        text()->removeSelection(0);
        QCOMPARE(text()->selectionCount(), 0);
        text()->setSelection(0, 0, text()->characterCount());
        QCOMPARE(text()->selectionCount(), 1);
    }

    // A reader selects any range, in either direction, as a drag would.
    void readerSelectsARange_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("start"); // -1: nothing selected
        QTest::addColumn<int>("end");
        // "> AV PEKSHA\n> " (14 code units)
        QTest::newRow("a word") << 5 << 11 << 5 << 11;
        QTest::newRow("backwards") << 11 << 5 << 5 << 11;
        QTest::newRow("across the line feed") << 9 << 13 << 9 << 13;
        QTest::newRow("everything") << 0 << 14 << 0 << 14;
        QTest::newRow("clamped to the text") << -3 << 99 << 0 << 14;
        // From 4 to 4 covers nothing, and must clear the selection that the test makes beforehand.
        QTest::newRow("empty") << 4 << 4 << -1 << -1;
    }
    void readerSelectsARange() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, start);
        QFETCH(int, end);
        f->setText(QStringLiteral("> AV PEKSHA\n> "));
        // Starts with 2 to 4 already selected, so every row also proves that setSelection replaces
        // or clears what was there.
        f->drag(2, 4);
        text()->setSelection(0, from, to);
        QCOMPARE(text()->selectionCount(), start < 0 ? 0 : 1);
        if (start < 0)
            return;
        int selectedStart = -1;
        int selectedEnd = -1;
        text()->selection(0, &selectedStart, &selectedEnd);
        QCOMPARE(selectedStart, start);
        QCOMPARE(selectedEnd, end);
        const auto selection = f->view()->selection();
        QVERIFY(selection);
        // The reader gets an ordered range, but the view keeps the direction: for 11 to 5 the
        // interface reports 5 and 11 while the view's pair stays first greater than second.
        QCOMPARE(selection->first > selection->second, from > to);

        // The view has a single selection, so adding one replaces it: index 0 now reads 2 to 4.
        text()->addSelection(2, 4);
        text()->selection(0, &selectedStart, &selectedEnd);
        QCOMPARE(selectedStart, 2);
        QCOMPARE(selectedEnd, 4);
    }

    // Replaying what a reader hears on the text it had gives the text it has now.
    void editsAreHeardInOrder_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed"); // \b: Backspace
        QTest::newRow("typing at the end") << QStringLiteral("> ") << -1 << QStringLiteral("AV");
        QTest::newRow("typing in the middle")
            << QStringLiteral("> AVPEK\n> ") << 4 << QStringLiteral(" ");
        QTest::newRow("backspace") << QStringLiteral("> AV PEK") << -1 << QStringLiteral("\b\b");
        // The text goes "> XAV", "> AV", "> YAV", "> AV", "> ZAV", "> ZZAV". X and Y are absent
        // from the final text, yet their steps must still leave every later offset right.
        QTest::newRow("type, erase, type")
            << QStringLiteral("> AV") << 2 << QStringLiteral("X\bY\bZZ");
        QTest::newRow("Chinese") << QStringLiteral("> ") << -1 << QStringLiteral("北京");
    }
    void editsAreHeardInOrder() {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        f->setText(before, cursor);
        TerminalProvider* model = f->model();
        const quint64 revision = model->textRevision();
        // One model call per character, so the batch holds separate steps rather than a single net
        // difference.
        for (QChar c : typed) {
            if (c == u'\b')
                model->backspace();
            else
                model->insertAtCursor(QString(c));
        }
        const auto edits = model->editsSince(revision);
        // editsSince may have no answer, so this is checked before the result is dereferenced.
        QVERIFY(edits);
        const QList<Change> heard =
            TerminalViewAccessibleEvents::changes(*edits, model->terminalContent());
        QCOMPARE(replay(before, heard), model->terminalContent());
    }

    // Each removal is heard with the characters it took away, as they stood
    // at that step, not as blanks.
    void removedTextIsHeardAsRemoved_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys"); // \b: Backspace, \x7f: Delete, \t: Insert
        QTest::newRow("backspace") << QStringLiteral("> AV PEK") << -1 << QStringLiteral("\b\b");
        QTest::newRow("delete") << QStringLiteral("> AV PEK\n> ") << 5
                                << QStringLiteral("\x7f\x7f");
        QTest::newRow("type, erase, type")
            << QStringLiteral("> AV") << 2 << QStringLiteral("X\bY\bZZ\b");
        QTest::newRow("Chinese erased") << QStringLiteral("> ") << -1 << QStringLiteral("北京\b\b");
        // The tab switches the typing mode and adds no character; S, H and A then replace P, E and
        // K, so removals come from typing too.
        QTest::newRow("overwrite") << QStringLiteral("> AV PEK") << 5 << QStringLiteral("\tSHA");
        // The characters erased lie some 5000 units into the line, so the excerpt has to follow
        // the caret and not the start of the line or text.
        QTest::newRow("far into a long line")
            << QStringLiteral("> ") + QString(5000, u'x') + QStringLiteral("AB") << -1
            << QStringLiteral("\b\b");
    }
    void removedTextIsHeardAsRemoved() {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        f->setText(before, cursor);
        TerminalProvider* model = f->model();
        const quint64 revision = model->textRevision();
        // Taken at the caret before any key is handled; afterwards the model no longer holds the
        // characters that the keys removed.
        const auto excerpt =
            TerminalViewAccessibleEvents::excerptAround(before, model->cursorOffset());
        for (QChar c : keys) {
            if (c == u'\b')
                model->backspace();
            else if (c == u'\x7f')
                model->deleteAtCursor();
            else if (c == u'\t')
                model->toggleInsertMode();
            else
                model->insertAtCursor(QString(c));
        }
        const auto edits = model->editsSince(revision);
        QVERIFY(edits);
        const QList<Change> heard =
            TerminalViewAccessibleEvents::changes(*edits, model->terminalContent(), excerpt);
        // This local hides the text() helper for the rest of the method.
        QString text = before;
        int removals = 0;
        for (const Change& change : heard) {
            if (change.inserted) {
                text.insert(change.position, change.text);
                continue;
            }
            ++removals;
            // Compared before the removal is applied, while the characters are still in place.
            // This is the check that replay cannot make.
            QCOMPARE(change.text, text.mid(change.position, change.text.size()));
            text.remove(change.position, change.text.size());
        }
        // Guards against a row that passes without hearing any removal at all.
        QVERIFY(removals > 0);
        QCOMPARE(text, model->terminalContent());
    }

    // A later edit that overwrites inserted text: the reader still keeps its offsets.
    void overwrittenInsertionKeepsOffsets() {
        // Each edit is position, units removed, units inserted. The length goes 2, then 5 after
        // three units come in at 2, then 4 after one leaves at 3, which matches "> AC".
        const QList<TerminalProvider::TextEdit> edits{{2, 0, 3}, {3, 1, 0}};
        const QString before = QStringLiteral("> ");
        const QString after = QStringLiteral("> AC"); // "ABC" typed, then "B" removed
        const QList<Change> heard = TerminalViewAccessibleEvents::changes(edits, after);
        QCOMPARE(heard.size(), 2);
        // Only lengths are compared, since the B is in neither the old nor the new text and its
        // true character cannot be recovered from them.
        QCOMPARE(replay(before, heard).size(), after.size());
        QCOMPARE(heard.first().text.size(), 3);
    }

    // Lines the scrollback limit drops in the same batch that wrote them are
    // never heard, not even as blanks: the reader hears the old text go and
    // the kept text come, and ends with the text as it is.
    void droppedLinesAreNotHeard_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qsizetype>("limit");
        const QString lines = QStringLiteral("L1\nL2\nL3\n> FLOOD");
        QTest::newRow("an answer longer than the limit")
            << lines << QStringLiteral("x\n").repeated(50) << qsizetype(5);
        // With 5000 line feeds and a limit of 3, reporting the whole answer would far exceed the
        // length bound checked at the end of the test.
        QTest::newRow("an answer of line feeds alone")
            << lines << QString(5000, u'\n') << qsizetype(3);
        QTest::newRow("the old text only goes") << lines << QStringLiteral("a\nb") << qsizetype(4);
        QTest::newRow("within the limit") << lines << QStringLiteral("a\nb") << qsizetype(100);
    }
    void droppedLinesAreNotHeard() {
        QFETCH(QString, before);
        QFETCH(QString, answer);
        QFETCH(qsizetype, limit);
        TerminalBuffer buffer;
        buffer.replace(0, 0, before);
        buffer.setCursor(before.size());
        const auto excerpt = TerminalViewAccessibleEvents::excerptAround(before, before.size());
        const quint64 revision = buffer.revision();
        // As a command's answer lands: the answer, a new prompt, then the limit.
        buffer.appendOnNewLine(answer);
        buffer.appendOnNewLine(QStringLiteral("> "));
        buffer.setLimit(limit, 0);
        // The last two units are the new prompt "> ", so size minus 2 is the offset where that
        // prompt starts.
        buffer.dropOldLines(buffer.size() - 2);
        const auto edits = buffer.editsSince(revision);
        QVERIFY(edits);
        const QList<Change> heard =
            TerminalViewAccessibleEvents::changes(*edits, buffer.text(), excerpt);
        // Full equality, stricter than in the random test: a blank standing in for a kept
        // character would fail here.
        QCOMPARE(replay(before, heard), buffer.text());
        qsizetype heardLength = 0;
        for (const Change& change : heard)
            heardLength += change.text.size();
        // At most the old text leaving plus the final text arriving. The old text is 16 units
        // long, so anything heard beyond 16 plus the final size must be text that was written and
        // dropped within the batch.
        QVERIFY2(heardLength <= before.size() + buffer.size(),
                 qPrintable(QString::number(heardLength)));
    }

    // Any mix of edits and drops: the reader keeps every offset, and each
    // character it holds is the text's own or a stand-in blank.
    void randomEditsKeepOffsets() {
        // The fixed seed makes every run produce the same rounds, so a failure reported by round
        // and position can be repeated.
        QRandomGenerator random(20261216);
        const QString alphabet = QStringLiteral("ab>\n");
        const auto randomText = [&](int most) {
            QString text;
            // bounded excludes its upper end, so adding 1 allows lengths from 0 to most, the empty
            // text included.
            for (int i = random.bounded(most + 1); i > 0; --i)
                text += alphabet[random.bounded(int(alphabet.size()))];
            return text;
        };
        for (int round = 0; round < 300; ++round) {
            TerminalBuffer buffer;
            buffer.replace(0, 0, randomText(40));
            buffer.setCursor(random.bounded(int(buffer.size()) + 1));
            const QString before = buffer.text();
            const auto excerpt =
                TerminalViewAccessibleEvents::excerptAround(before, buffer.cursor());
            const quint64 revision = buffer.revision();
            // One to five steps per round, so that edits overlap and drops fall on text written
            // earlier in the same batch.
            for (int step = random.bounded(1, 6); step > 0; --step) {
                switch (random.bounded(3)) {
                case 0: {
                    const qsizetype at = random.bounded(int(buffer.size()) + 1);
                    // Limited to what remains after the start, so the range never runs past the
                    // end; with size 10 and start 7 it removes 0 to 3.
                    const qsizetype removed = random.bounded(int(buffer.size() - at) + 1);
                    buffer.replace(at, removed, randomText(30));
                    break;
                }
                case 1:
                    buffer.appendOnNewLine(randomText(30));
                    break;
                default:
                    buffer.setLimit(random.bounded(1, 6), 0);
                    buffer.dropOldLines(random.bounded(int(buffer.size()) + 1));
                }
            }
            const auto edits = buffer.editsSince(revision);
            QVERIFY(edits);
            const QString after = buffer.text();
            const QString heard =
                replay(before, TerminalViewAccessibleEvents::changes(*edits, after, excerpt));
            // Has to come before the loop: it stops the test on a difference in length, and the
            // loop indexes both strings by the same offset.
            QCOMPARE(heard.size(), after.size());
            for (qsizetype i = 0; i < after.size(); ++i)
                QVERIFY2(heard[i] == after[i] || heard[i] == u' ',
                         qPrintable(QStringLiteral("round %1 at %2").arg(round).arg(i)));
        }
    }

    // A command's answer arrives as several edits at once.
    void commandAnswerIsHeard() {
        QVERIFY(f->connectSession());
        // The canned reply is registered before Return is pressed, so it is ready when the command
        // goes out.
        f->gateway.reply(
            "POST", "/api/v1/command",
            {200, "application/json", R"({"success":true,"text":"IGNORED - WORK AREA CLEARED"})"});
        TerminalProvider* model = f->model();
        const QString before = model->terminalContent();
        // Marked before the typing, so the batch holds the typed IG as well as what the answer
        // changes.
        const quint64 revision = model->textRevision();
        model->insertAtCursor(QStringLiteral("IG"));
        f->press(Qt::Key_Return);
        // The answer comes in through the event loop, so the test keeps processing events until
        // the text shows up or the wait times out.
        QTRY_VERIFY(model->terminalContent().contains(QLatin1String("WORK AREA CLEARED")));
        const auto edits = model->editsSince(revision);
        QVERIFY(edits);
        QCOMPARE(
            replay(before, TerminalViewAccessibleEvents::changes(*edits, model->terminalContent())),
            model->terminalContent());
        // An end of -1 stands for the end of the text.
        QVERIFY(text()->text(0, -1).contains(QLatin1String("IGNORED - WORK AREA CLEARED")));
    }
};

// Supplies main with the application object that views need. The moc output is included after it
// because a Q_OBJECT class declared in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestTerminalViewAccessible)
#include "tst_terminal_view_accessible.moc"
