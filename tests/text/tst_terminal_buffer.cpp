/*
 * Checks a terminal text buffer by editing it through replace() and looking at what must follow
 * from the edit: marks, ranges, the cursor, the journal of edits, the line count and the
 * boundaries between whole characters. Offsets are counted in UTF-16 code units throughout, so an
 * emoji spans two or more of them. Most tests run hand-written rows on a fresh buffer; two others
 * make random edits and compare the buffer with a slow, plain reckoning, either the Model below or
 * a fresh count of line feeds. The key helpers combine graphemesAround() with setCursor() or
 * replace(), so that whole walks through a text can be tested as a user would make them.
 */
#include "text/terminal_buffer.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>
#include <vector>

using Gravity = TerminalBuffer::Gravity;
using OnRemoval = TerminalBuffer::OnRemoval;

// The two enums are columns in the test tables, which carry their values by meta type. The macro
// has to stand at global scope, so these lines cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(TerminalBuffer::Gravity)
Q_DECLARE_METATYPE(TerminalBuffer::OnRemoval)

namespace {

const QString kEmoji = QString::fromUcs4(U"\U0001F600");           // 😀, two code units
const QString kThumb = QString::fromUcs4(U"\U0001F44D\U0001F3FD"); // 👍🏽, four code units

// Goes through replace() like any other edit, so it counts in the journal and moves marks. Tests
// that look at editsSince() therefore take their revision after filling. Removing buffer.size()
// units makes it work on a buffer that already holds text as well as on an empty one.
void fill(TerminalBuffer& buffer, const QString& text) {
    buffer.replace(0, buffer.size(), text);
}

QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Where `text` holds half a surrogate pair on its own, or -1.
qsizetype loneSurrogate(QStringView text) {
    // A high half followed by a low one is stepped over as a pair, so a low half that the loop
    // does reach has no partner in front of it. A high half at the very end of the text is
    // reported too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return -1;
}

// Both ends of the text count as on a code point, which also keeps text[at] and text[at - 1] in
// range. In "a😀b" offsets 1 and 3 pass and 2 fails, as it parts the two halves.
bool onCodePoint(QStringView text, qsizetype at) {
    return !(at > 0 && at < text.size() && text[at].isLowSurrogate() &&
             text[at - 1].isHighSurrogate());
}

// The keys as the screen takes them to the buffer: Left and Backspace to the
// boundary before the cursor, Delete to the one after it, Right past the
// character the next boundary falls in.
void keyLeft(TerminalBuffer& buffer) {
    buffer.setCursor(buffer.graphemesAround(buffer.cursor()).previous);
}
void keyRight(TerminalBuffer& buffer) {
    // The next boundary reported from the cursor can lie inside a character when seen from the
    // target itself. setCursor() goes back to the boundary at or before its argument, so setting
    // such a target could put the cursor back where it was and Right would never get on. Asking
    // again from the target and taking its next boundary avoids that.
    qsizetype target = buffer.graphemesAround(buffer.cursor()).next;
    if (const TerminalBuffer::Graphemes around = buffer.graphemesAround(target);
        around.atOrBefore != target)
        target = around.next;
    buffer.setCursor(target);
}
void keyBackspace(TerminalBuffer& buffer) {
    // The boundary is read before the edit. The cursor needs no call of its own afterwards: the
    // removed text ends at it, so it comes to rest at `previous`.
    const qsizetype previous = buffer.graphemesAround(buffer.cursor()).previous;
    buffer.replace(previous, buffer.cursor() - previous, {});
}
void keyDelete(TerminalBuffer& buffer) {
    // Copied before the edit, as both the position and the length are reckoned from it. The
    // removal begins at the cursor, which therefore stays where it is.
    const qsizetype cursor = buffer.cursor();
    buffer.replace(cursor, buffer.graphemesAround(cursor).next - cursor, {});
}

// Marks as the rule reads, one code unit at a time: a removal takes the unit
// at the edit's position again and again, an insertion puts its units in one
// after another. A mark on a removed unit collapses or is dropped; a mark at
// an insertion point stays or moves by its gravity.
struct ModelMark {
    // In code units; -1 once the mark is dropped, the same value a real mark's offset() gives.
    qsizetype offset = 0;
    Gravity gravity = Gravity::StayBefore;
    OnRemoval onRemoval = OnRemoval::Collapse;
};

// A range in the model is the exact run of units it was made on; any edit that
// breaks the run (a unit gone, a unit put in between) ends it.
struct ModelRange {
    // Ids from Model::units, in order. Must not be empty, since the model looks a range up by its
    // first id.
    QList<int> units;
    bool valid = true;
};

// The plain reckoning the buffer is measured against. Each code unit gets an id that is not used
// again, so a unit replaced by the same letter is still a different unit, which comparing text
// could not show.
struct Model {
    QList<int> units; // one id per code unit
    int nextId = 0;
    std::vector<ModelMark> marks;
    std::vector<ModelRange> ranges;

    // Takes out, then puts in, then looks at the ranges; position + removed must not pass the end.
    // Take a mark at 3 and replace(1, 4, 3): the removals bring it 3, 2, 1 and leave it at 1. With
    // MoveAfter the insertions at 1, 2 and 3 then push it to 4; with StayBefore it remains at 1.
    void replace(qsizetype position, qsizetype removed, qsizetype inserted) {
        for (qsizetype k = 0; k < removed; ++k) {
            units.removeAt(position);
            for (ModelMark& mark : marks) {
                if (mark.offset < 0 || mark.offset < position)
                    continue;
                // A Collapse mark standing right at the position matches neither branch and keeps
                // its offset, which is the collapse. With a removal of several units a mark
                // further on is first drawn towards the position and dropped only when its own
                // unit is the one taken.
                if (mark.offset == position && mark.onRemoval == OnRemoval::DropWithCharacter)
                    mark.offset = -1;
                else if (mark.offset > position)
                    --mark.offset;
            }
        }
        for (qsizetype k = 0; k < inserted; ++k) {
            // The insertion point advances with each unit. A MoveAfter mark at the position is
            // carried along by all of them, while a StayBefore mark is passed by the first one and
            // then lies in front of the point. Dropped marks, at -1, match neither condition.
            const qsizetype at = position + k;
            units.insert(at, nextId++);
            for (ModelMark& mark : marks) {
                if (mark.offset > at || (mark.offset == at && mark.gravity == Gravity::MoveAfter))
                    ++mark.offset;
            }
        }
        // Looked at once, after the whole edit. That is enough because ids do not come back: a run
        // that lost a unit or had one put in between cannot look whole again, and an invalid range
        // is skipped for good.
        for (ModelRange& range : ranges) {
            if (!range.valid)
                continue;
            const qsizetype start = units.indexOf(range.units.first());
            range.valid = start >= 0 && units.mid(start, range.units.size()) == range.units;
        }
    }

    // Use it for valid ranges. A range broken by an insertion in its middle still has its first
    // unit, so this would give an offset for something that no longer exists.
    qsizetype start(const ModelRange& range) const { return units.indexOf(range.units.first()); }
};

} // namespace

// Qt Test runs the private slots. Where a slot has a partner ending in _data, the partner fills a
// table first and the slot then runs once for each row, fetching the columns by name, so names and
// types must agree between the two.
class TstTerminalBuffer : public QObject {
    Q_OBJECT

private slots:
    void marksThroughEdits_data();
    void marksThroughEdits();
    void rangesThroughEdits_data();
    void rangesThroughEdits();
    void marksAndRangesMatchModel();
    void markLifetime();
    void cursorFollowsAsMoveAfter();
    void appendOnNewLine();
    void journal();
    void graphemes_data();
    void graphemes();
    void overwriteWholeCharacters_data();
    void overwriteWholeCharacters();
    void wholeCharactersAtAnyLength_data();
    void wholeCharactersAtAnyLength();
    void characterCount_data();
    void characterCount();
    void lines_data();
    void lines();
    void dropOldLines_data();
    void dropOldLines();
    void overLimitTimes_data();
    void overLimitTimes();
    void lineCountFollowsEdits();
};

void TstTerminalBuffer::marksThroughEdits_data() {
    // The column type must match the streamed value exactly. On a 64-bit build qsizetype is a long
    // long, which is why the rows write 3LL; a plain 3 would be an int and stop the test.
    QTest::addColumn<qsizetype>("mark");
    QTest::addColumn<Gravity>("gravity");
    QTest::addColumn<OnRemoval>("onRemoval");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<qsizetype>("expected"); // -1: dropped

    const auto stay = Gravity::StayBefore;
    const auto after = Gravity::MoveAfter;
    const auto collapse = OnRemoval::Collapse;
    const auto drop = OnRemoval::DropWithCharacter;
    // The text is "abcdef" and the mark stands in front of "d" (offset 3).
    QTest::newRow("insert before") << 3LL << stay << collapse << 1LL << 0LL << "XY" << 5LL;
    QTest::newRow("insert after") << 3LL << after << collapse << 4LL << 0LL << "XY" << 3LL;
    // The same insertion of two units right at the mark, told apart by gravity alone: 3 when it
    // stays, 3 + 2 = 5 when it moves.
    QTest::newRow("insert at, stay before") << 3LL << stay << collapse << 3LL << 0LL << "XY" << 3LL;
    QTest::newRow("insert at, move after") << 3LL << after << collapse << 3LL << 0LL << "XY" << 5LL;
    QTest::newRow("insert at, anchor follows its character")
        << 3LL << after << drop << 3LL << 0LL << "XY" << 5LL;
    QTest::newRow("remove before") << 3LL << stay << collapse << 0LL << 2LL << "" << 1LL;
    // Units 1 and 2 go, and the mark's own character, at 3, is left. So the mark is not dropped
    // despite DropWithCharacter, but moves to 3 - 2 = 1.
    QTest::newRow("remove ending at") << 3LL << stay << drop << 1LL << 2LL << "" << 1LL;
    QTest::newRow("remove after") << 3LL << stay << collapse << 4LL << 2LL << "" << 3LL;
    QTest::newRow("remove from, collapse") << 3LL << stay << collapse << 3LL << 2LL << "" << 3LL;
    QTest::newRow("remove from, drop") << 3LL << stay << drop << 3LL << 2LL << "" << -1LL;
    // Units 1 to 4 go, the mark's "d" among them. The mark falls to the start of the hole at 1
    // here, and is gone in the next row.
    QTest::newRow("remove across, collapse") << 3LL << after << collapse << 1LL << 4LL << "" << 1LL;
    QTest::newRow("remove across, drop") << 3LL << after << drop << 1LL << 4LL << "" << -1LL;
    // Removal comes first and brings the mark to 1; the three new units then land right at it.
    // Gravity decides between 1 here and 1 + 3 = 4 in the next row.
    QTest::newRow("replace across, stay before")
        << 3LL << stay << collapse << 1LL << 4LL << "XYZ" << 1LL;
    QTest::newRow("replace across, move after")
        << 3LL << after << collapse << 1LL << 4LL << "XYZ" << 4LL;
    // The removed text ends at the mark, so the mark arrives at 1 by moving with its character,
    // and the insertion lands exactly there. It stays at 1, or in the next row goes to 1 + 2 = 3,
    // back in front of "d".
    QTest::newRow("replace ending at, stay before")
        << 3LL << stay << collapse << 1LL << 2LL << "XY" << 1LL;
    QTest::newRow("replace ending at, move after")
        << 3LL << after << collapse << 1LL << 2LL << "XY" << 3LL;
    // One unit for one unit, yet the mark goes: what counts is that its character was removed, not
    // that the length stayed the same.
    QTest::newRow("replace its character, drop")
        << 3LL << after << drop << 3LL << 1LL << "D" << -1LL;
    QTest::newRow("replace before, same length")
        << 3LL << stay << drop << 0LL << 2LL << "XY" << 3LL;
    QTest::newRow("clear, stay before") << 3LL << stay << collapse << 0LL << 6LL << "> " << 0LL;
    QTest::newRow("clear, move after") << 3LL << after << collapse << 0LL << 6LL << "> " << 2LL;
    QTest::newRow("clear, drop") << 3LL << after << drop << 0LL << 6LL << "> " << -1LL;
    // At the end of the text there is no character behind the mark that could be removed with it.
    // Even with DropWithCharacter it moves to the start and stays valid.
    QTest::newRow("clear, at the end") << 6LL << stay << drop << 0LL << 6LL << "> " << 0LL;
    QTest::newRow("append at the end, stay before")
        << 6LL << stay << collapse << 6LL << 0LL << "gh" << 6LL;
    QTest::newRow("append at the end, move after")
        << 6LL << after << collapse << 6LL << 0LL << "gh" << 8LL;
}

void TstTerminalBuffer::marksThroughEdits() {
    QFETCH(qsizetype, mark);
    QFETCH(Gravity, gravity);
    QFETCH(OnRemoval, onRemoval);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, inserted);
    QFETCH(qsizetype, expected);

    TerminalBuffer buffer;
    fill(buffer, QStringLiteral("abcdef"));
    // The offset is compared once before the edit, so that a wrong start is not taken for a wrong
    // move.
    TerminalBuffer::Mark tracked = buffer.addMark(mark, gravity, onRemoval);
    QCOMPARE(tracked.offset(), mark);
    buffer.replace(position, removed, inserted);
    QCOMPARE(tracked.offset(), expected);
    // offset() and isValid() have to tell the same story: -1 goes with invalid, and 0 is still a
    // valid place.
    QCOMPARE(tracked.isValid(), expected >= 0);
    if (expected < 0) {
        // A dropped mark stays dropped through later edits until it is set again.
        buffer.replace(0, 0, QStringLiteral("Q"));
        QCOMPARE(tracked.offset(), -1);
        tracked.set(2);
        QCOMPARE(tracked.offset(), 2);
    }
}

void TstTerminalBuffer::rangesThroughEdits_data() {
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<qsizetype>("expectedStart"); // -1: dropped
    QTest::addColumn<qsizetype>("expectedEnd");

    // The text is "abcdef"; the range holds "cd".
    QTest::newRow("insert before") << 2LL << 4LL << 0LL << 0LL << "XY" << 4LL << 6LL;
    // Text put in at either edge stays outside: at the start it pushes the whole range on, from
    // 2..4 to 4..6, and at the end it leaves the range alone, as the next row shows.
    QTest::newRow("insert at start stays outside")
        << 2LL << 4LL << 2LL << 0LL << "XY" << 4LL << 6LL;
    QTest::newRow("insert at end stays outside") << 2LL << 4LL << 4LL << 0LL << "XY" << 2LL << 4LL;
    QTest::newRow("insert inside drops") << 2LL << 4LL << 3LL << 0LL << "XY" << -1LL << -1LL;
    QTest::newRow("remove ending at start") << 2LL << 4LL << 0LL << 2LL << "" << 0LL << 2LL;
    QTest::newRow("remove from end") << 2LL << 4LL << 4LL << 2LL << "" << 2LL << 4LL;
    QTest::newRow("remove reaching in drops") << 2LL << 4LL << 3LL << 2LL << "" << -1LL << -1LL;
    QTest::newRow("remove across drops") << 2LL << 4LL << 1LL << 4LL << "" << -1LL << -1LL;
    // The new "c" looks like the old one, but the range was made on the character that has just
    // been removed, so it is dropped.
    QTest::newRow("replace at start drops") << 2LL << 4LL << 2LL << 1LL << "c" << -1LL << -1LL;
    QTest::newRow("replace before") << 2LL << 4LL << 0LL << 2LL << "XYZ" << 3LL << 5LL;
    QTest::newRow("clear drops") << 2LL << 4LL << 0LL << 6LL << "> " << -1LL << -1LL;
    // The edges of a range with text in it react differently to an insertion right at them. If an
    // empty range did the same, its start would go to 5 and its end stay at 3; both must move
    // together.
    QTest::newRow("empty range moves as one") << 3LL << 3LL << 3LL << 0LL << "XY" << 5LL << 5LL;
    QTest::newRow("empty range removed across") << 3LL << 3LL << 2LL << 2LL << "" << -1LL << -1LL;
}

void TstTerminalBuffer::rangesThroughEdits() {
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, inserted);
    QFETCH(qsizetype, expectedStart);
    QFETCH(qsizetype, expectedEnd);

    TerminalBuffer buffer;
    fill(buffer, QStringLiteral("abcdef"));
    const TerminalBuffer::Range range = buffer.addRange(start, end);
    QVERIFY(range.isValid());
    buffer.replace(position, removed, inserted);
    // A dropped range reports -1 for both its start and its end, which the two comparisons below
    // check as well.
    QCOMPARE(range.isValid(), expectedStart >= 0);
    QCOMPARE(range.start(), expectedStart);
    QCOMPARE(range.end(), expectedEnd);
}

void TstTerminalBuffer::marksAndRangesMatchModel() {
    // The fixed seed gives the same edits in each run, so the round and step in a failure message
    // lead back to the same case. Adding or reordering a draw changes everything drawn after it.
    QRandomGenerator random(2612);
    for (int round = 0; round < 200; ++round) {
        TerminalBuffer buffer;
        Model model;
        const QString start = QStringLiteral("> AV PEK\nOUT 1\n> ");
        fill(buffer, start);
        // Gives the start text its ids before the marks and ranges are made, as the ranges copy
        // theirs from it.
        model.replace(0, 0, start.size());

        std::vector<TerminalBuffer::Mark> marks;
        std::vector<TerminalBuffer::Range> ranges;
        for (int i = 0; i < 8; ++i) {
            // bounded() leaves out its upper end; the + 1 lets a mark stand behind the last unit
            // too.
            const qsizetype at = random.bounded(int(buffer.size()) + 1);
            const auto gravity = random.bounded(2) ? Gravity::MoveAfter : Gravity::StayBefore;
            const auto onRemoval =
                random.bounded(2) ? OnRemoval::DropWithCharacter : OnRemoval::Collapse;
            marks.push_back(buffer.addMark(at, gravity, onRemoval));
            model.marks.push_back(ModelMark{at, gravity, onRemoval});
        }
        for (int i = 0; i < 4; ++i) {
            // Keeps each range non-empty and within the text, as the model needs. With the 17
            // units of the start text, `from` is 0 to 15; for 15 the draw of 0 or 1 makes `to` 16
            // or 17.
            const qsizetype from = random.bounded(int(buffer.size()) - 1);
            const qsizetype to = from + 1 + random.bounded(int(buffer.size() - from));
            ranges.push_back(buffer.addRange(from, to));
            model.ranges.push_back(ModelRange{model.units.mid(from, to - from)});
        }

        for (int step = 0; step < 40; ++step) {
            const qsizetype position = random.bounded(int(buffer.size()) + 1);
            // About one edit in four removes nothing. The others take up to a third of what
            // follows the position: with 17 units and position 5 the draw is 0 to 12, so 0 to 4
            // units go. The removal thus stays inside the text and does not empty it too quickly.
            const qsizetype removed =
                random.bounded(4) == 0 ? 0 : random.bounded(int(buffer.size() - position) + 1) / 3;
            QString inserted;
            // One time in three the upper bound is 1, which can only give 0, so nothing is
            // inserted; otherwise 0 to 4 units are. Together with the draw above this mixes pure
            // removals, pure insertions, replacements and edits that do nothing.
            for (int k = random.bounded(random.bounded(3) == 0 ? 1 : 5); k > 0; --k)
                inserted += QStringLiteral("xy\n> ").at(random.bounded(5));
            buffer.replace(position, removed, inserted);
            model.replace(position, removed, inserted.size());
            // Compared before the marks, as a difference in length would make all the offsets
            // below meaningless.
            QCOMPARE(buffer.size(), model.units.size());
            for (std::size_t i = 0; i < marks.size(); ++i) {
                const QByteArray where =
                    QStringLiteral("round %1 step %2 mark %3").arg(round).arg(step).arg(i).toUtf8();
                QVERIFY2(marks[i].offset() == model.marks[i].offset, where.constData());
            }
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                const QByteArray where = QStringLiteral("round %1 step %2 range %3")
                                             .arg(round)
                                             .arg(step)
                                             .arg(i)
                                             .toUtf8();
                QVERIFY2(ranges[i].isValid() == model.ranges[i].valid, where.constData());
                // Offsets are compared just for ranges that still hold, since the model has no
                // meaningful start for a broken one.
                if (model.ranges[i].valid) {
                    const qsizetype modelStart = model.start(model.ranges[i]);
                    QVERIFY2(ranges[i].start() == modelStart, where.constData());
                    QVERIFY2(ranges[i].end() == modelStart + model.ranges[i].units.size(),
                             where.constData());
                }
            }
        }
    }
}

void TstTerminalBuffer::markLifetime() {
    // Declared outside the block so that it lives longer than the buffer it will be tied to. Made
    // without a buffer, it already answers -1.
    TerminalBuffer::Mark outliving;
    QCOMPARE(outliving.offset(), -1);
    {
        TerminalBuffer buffer;
        fill(buffer, QStringLiteral("abc"));
        TerminalBuffer::Mark first = buffer.addMark(1, Gravity::StayBefore);
        // Moved, the mark keeps its place; the one moved from holds nothing.
        outliving = std::move(first);
        QCOMPARE(first.offset(), -1);
        QCOMPARE(outliving.offset(), 1);
        // A mark let go frees its slot; a new mark there does not revive the old one.
        TerminalBuffer::Mark gone = buffer.addMark(2, Gravity::StayBefore);
        // The mark is moved once more before it is let go, so that the reset frees the slot
        // through its present holder and not through the object addMark() returned.
        TerminalBuffer::Mark stale = std::move(gone);
        stale.reset();
        QVERIFY(!stale.isValid());
        TerminalBuffer::Mark reused = buffer.addMark(0, Gravity::StayBefore);
        QVERIFY(!stale.isValid());
        QCOMPARE(reused.offset(), 0);
        // Setting clamps to the text.
        reused.set(99);
        QCOMPARE(reused.offset(), 3);
    }
    // The buffer is gone by now. The mark must notice that without reaching into it, and set()
    // must not bring it back to life.
    QVERIFY(!outliving.isValid());
    outliving.set(0);
    QVERIFY(!outliving.isValid());
}

void TstTerminalBuffer::cursorFollowsAsMoveAfter() {
    TerminalBuffer buffer;
    fill(buffer, QStringLiteral("> AB"));
    // The steps follow typing: "X" typed at 2 leaves the cursor behind it at 3, four units of
    // output in front push it to 7, and taking out the "X" at 6 brings it back to 6.
    buffer.setCursor(2);
    buffer.replace(2, 0, QStringLiteral("X"));
    QCOMPARE(buffer.cursor(), 3);
    buffer.replace(0, 0, QStringLiteral("old\n"));
    QCOMPARE(buffer.cursor(), 7);
    buffer.replace(6, 1, {});
    QCOMPARE(buffer.cursor(), 6);
    // Out-of-range cursors are clamped to the two ends of the text, not refused.
    buffer.setCursor(-4);
    QCOMPARE(buffer.cursor(), 0);
    buffer.setCursor(100);
    QCOMPARE(buffer.cursor(), buffer.size());
}

void TstTerminalBuffer::appendOnNewLine() {
    TerminalBuffer buffer;
    // In an empty buffer the text already starts a line, so no line feed is put in front.
    buffer.appendOnNewLine(QStringLiteral("> "));
    QCOMPARE(buffer.text(), QStringLiteral("> "));
    // Taken away from the end on purpose: the insertion happens at 2, so gravity alone would leave
    // the cursor at 0. That it ends up behind the text shows that appending moves it there.
    buffer.setCursor(0);
    const TerminalBuffer::Mark atEnd = buffer.addMark(2, Gravity::MoveAfter);
    const quint64 revision = buffer.revision();
    buffer.appendOnNewLine(QStringLiteral("OUT\n"));
    QCOMPARE(buffer.text(), QStringLiteral("> \nOUT\n"));
    QCOMPARE(buffer.cursor(), buffer.size());
    // The line feed in front and the text are one edit.
    const auto edits = buffer.editsSince(revision);
    // Checks that there is a list before looking into it. Its one edit is at 2, the old end, and
    // inserts 5 units: the added line feed and the four of "OUT\n".
    QVERIFY(edits && edits->size() == 1);
    QCOMPARE(edits->first().position, 2);
    QCOMPARE(edits->first().inserted, 5);
    // A line feed at the end opens an empty last line, so "> ", "OUT" and "" make three.
    QCOMPARE(buffer.lineCount(), 3);
    QCOMPARE(atEnd.offset(), buffer.size());
    // The text ends in a line feed this time, so nothing is added in front.
    buffer.appendOnNewLine(QStringLiteral("> "));
    QCOMPARE(buffer.text(), QStringLiteral("> \nOUT\n> "));
    QCOMPARE(buffer.cursor(), buffer.size());
}

void TstTerminalBuffer::journal() {
    TerminalBuffer buffer;
    const quint64 start = buffer.revision();
    // An empty list and no list mean different things: the present revision is known and nothing
    // has happened since, while a revision not yet reached gets no answer at all.
    QCOMPARE(buffer.editsSince(start)->size(), 0);
    QVERIFY(!buffer.editsSince(start + 1));
    buffer.replace(0, 0, QStringLiteral("abc"));
    buffer.replace(1, 1, QStringLiteral("XY"));
    buffer.replace(0, 0, QString()); // nothing: no revision
    const auto edits = buffer.editsSince(start);
    QVERIFY(edits);
    QCOMPARE(edits->size(), 2);
    QCOMPARE(edits->at(1).position, 1);
    QCOMPARE(edits->at(1).removed, 1);
    QCOMPARE(edits->at(1).inserted, 2);
    // Enough edits to push the oldest out of the journal. A reader 512 edits behind can still
    // catch up edit by edit; one edit further back there is no list, so a caller has to be ready
    // to start again from the whole text.
    for (int i = 0; i < 600; ++i)
        buffer.replace(0, 0, QStringLiteral("x"));
    QVERIFY(!buffer.editsSince(start));
    QCOMPARE(buffer.editsSince(buffer.revision() - 512)->size(), 512);
    QVERIFY(!buffer.editsSince(buffer.revision() - 513));
}

void TstTerminalBuffer::graphemes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("cursor"); // where setCursor puts it
    QTest::addColumn<qsizetype>("previous");
    QTest::addColumn<qsizetype>("next");

    // In code units "a" is at 0, the emoji at 1 and 2, "b" at 3. For the offset inside the pair,
    // `previous` is 1 and not 0: it is the nearest boundary before the offset asked about, not
    // before the boundary the cursor settles on.
    const QString emoji = QStringLiteral("a") + kEmoji + QStringLiteral("b");
    QTest::newRow("a😀b before the emoji") << emoji << 1LL << 1LL << 0LL << 3LL;
    QTest::newRow("a😀b inside the pair") << emoji << 2LL << 1LL << 1LL << 3LL;
    QTest::newRow("a😀b behind the emoji") << emoji << 3LL << 3LL << 1LL << 4LL;
    const QString accent = QStringLiteral("e\u0301");
    QTest::newRow("e + accent, between") << accent << 1LL << 0LL << 0LL << 2LL;
    QTest::newRow("e + accent, behind") << accent << 2LL << 2LL << 0LL << 2LL;
    // Four units, 0 to 3, form one character, so each offset inside goes back to 0 and on to 4.
    // Offset 2 lies between two whole code points and is still no boundary.
    QTest::newRow("👍🏽 after its first unit") << kThumb << 1LL << 0LL << 0LL << 4LL;
    QTest::newRow("👍🏽 between thumb and tone") << kThumb << 2LL << 0LL << 0LL << 4LL;
    QTest::newRow("👍🏽 inside the tone") << kThumb << 3LL << 0LL << 0LL << 4LL;
    QTest::newRow("👍🏽 behind") << kThumb << 4LL << 4LL << 0LL << 4LL;
    // An accent normally joins the character in front of it, but not a line feed. It stands alone
    // here, from 2 to 3, so the cursor may rest between the two.
    QTest::newRow("line feed is its own")
        << QStringLiteral("a\n\u0301") << 2LL << 2LL << 1LL << 3LL;
    QTest::newRow("in front of a line feed")
        << kEmoji + QStringLiteral("\nb") << 2LL << 2LL << 0LL << 3LL;
    QTest::newRow("plain") << QStringLiteral("> AB") << 3LL << 3LL << 2LL << 4LL;
}

void TstTerminalBuffer::graphemes() {
    QFETCH(QString, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, cursor);
    QFETCH(qsizetype, previous);
    QFETCH(qsizetype, next);

    TerminalBuffer buffer;
    fill(buffer, text);
    // The cursor and atOrBefore share one expected value: setCursor() must settle on the same
    // boundary that graphemesAround() reports for that offset.
    buffer.setCursor(offset);
    QCOMPARE(buffer.cursor(), cursor);
    const TerminalBuffer::Graphemes around = buffer.graphemesAround(offset);
    QCOMPARE(around.atOrBefore, cursor);
    QCOMPARE(around.previous, previous);
    QCOMPARE(around.next, next);
}

// Overwrite as the buffer offers it: the typed characters replace as many
// whole characters, never a line feed.
void TstTerminalBuffer::overwriteWholeCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    const QString emoji = QStringLiteral("a") + kEmoji + QStringLiteral("b");
    QTest::newRow("a😀b, x over the emoji") << emoji << 1LL << "x"
                                           << "axb";
    QTest::newRow("a😀b, two over a and the emoji") << emoji << 0LL << "xy"
                                                   << "xyb";
    // One character for one character, though the emoji has two units and "b" just one, so the
    // text grows by a unit.
    QTest::newRow("a😀b, emoji over b") << emoji << 3LL << kEmoji << "a" + kEmoji + kEmoji;
    QTest::newRow("a😀b, emoji over a") << emoji << 0LL << kEmoji << kEmoji + kEmoji + "b";
    QTest::newRow("e + accent, x over both") << QStringLiteral("e\u0301z") << 0LL << "x"
                                             << "xz";
    QTest::newRow("👍🏽, x over all four units") << kThumb + "!" << 0LL << "x"
                                                     << "x!";
    QTest::newRow("👍🏽 typed over two letters")
        << QStringLiteral("abc") << 0LL << kThumb << kThumb + "bc";
    // Three characters typed over a line that has one left: the emoji is replaced, and the rest is
    // inserted in front of the line feed, which keeps its line apart.
    QTest::newRow("stops at a line feed") << kEmoji + "\nq" << 0LL << "xyz"
                                          << "xyz\nq";
    QTest::newRow("plain, unit per unit") << QStringLiteral("> ABCD") << 2LL << "XY"
                                          << "> XYCD";
}

void TstTerminalBuffer::overwriteWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(qsizetype, offset);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    TerminalBuffer buffer;
    fill(buffer, text);
    // The typed text is counted in characters, not units, and the end is looked up before the
    // edit. For "x" over the emoji in "a😀b", one character on from 1 is 3, so replace(1, 2, "x")
    // gives "axb".
    const qsizetype end = buffer.charactersForward(offset, TerminalBuffer::characterCount(typed));
    buffer.replace(offset, end - offset, typed);
    QCOMPARE(buffer.text(), expected);
}

// Characters longer than the window the buffer looks in, and the window's edge
// on either half of a pair: every offset, each key walked from one end to the
// other, never leaves half a pair, never stops the cursor between two halves,
// and always gets on. Where `step` is given, each Right and each Backspace
// takes exactly that many code units: whole characters, as on a short line.
void TstTerminalBuffer::wholeCharactersAtAnyLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("step");

    const QString acute = QStringLiteral("\u0301");
    // Its two units let the window's edge fall inside a pair. "a", 200 of these and one accent are
    // 402 units; 402 - 256 = 146 is even, and the second halves stand at even offsets. One accent
    // more makes it 147, a first half.
    const QString tag = QString::fromUcs4(U"\U000E0041"); // a mark of two code units
    const QString man = QString::fromUcs4(U"\U0001F468");
    const QString flag = QString::fromUcs4(U"\U0001F1EB\U0001F1F7");
    QTest::newRow("e + 600 accents") << "e" + repeated(acute, 600) << 0LL;
    // From the end, the window begins 256 units back: on a pair's second half...
    QTest::newRow("a + 200 tag marks + accent") << "a" + repeated(tag, 200) + acute << 0LL;
    // ... or, one unit further on, on its first.
    QTest::newRow("a + 200 tag marks + 2 accents")
        << "a" + repeated(tag, 200) + acute + acute << 0LL;
    QTest::newRow("x + 150 accents and tag marks") << "x" + repeated(acute + tag, 150) << 0LL;
    // "a" and its marks are 1 + 2 * 128 = 257 units, one more than the 256 of the window.
    QTest::newRow("a + 128 tag marks, just past the window, + b")
        << "a" + repeated(tag, 128) + "b" << 0LL;
    QTest::newRow("151 men joined by ZWJ")
        << repeated(man + QStringLiteral("\u200D"), 150) + man << 0LL;
    QTest::newRow("among lines") << "> ok\n> a" + repeated(tag, 300) + "z\nnext" << 0LL;
    // Each flag is two symbols of two units, and nothing but their pairing tells where one flag
    // ends. Looking from the middle of the run could pair them the wrong way round, so the exact
    // step of 4 is checked here.
    QTest::newRow("150 flags") << repeated(flag, 150) << 4LL;
    QTest::newRow("200 thumbs with skin tone") << repeated(kThumb, 200) << 4LL;
}

void TstTerminalBuffer::wholeCharactersAtAnyLength() {
    QFETCH(QString, text);
    QFETCH(qsizetype, step);
    const auto where = [](const char* key, qsizetype at) {
        return QByteArray(key) + " at " + QByteArray::number(at);
    };

    TerminalBuffer buffer;
    fill(buffer, text);
    // Runs up to and including text.size(), as the end is a valid cursor place. The strict checks
    // below leave out the side where there is nothing further to go to: `previous` at 0 and `next`
    // at the end.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const TerminalBuffer::Graphemes around = buffer.graphemesAround(at);
        for (const qsizetype boundary : {around.atOrBefore, around.previous, around.next})
            QVERIFY2(onCodePoint(text, boundary), where("boundary", at));
        QVERIFY2(around.atOrBefore <= at, where("at or before", at));
        QVERIFY2(at == 0 || around.previous < at, where("previous", at));
        QVERIFY2(at == text.size() || around.next > at, where("next", at));
        buffer.setCursor(at);
        QVERIFY2(onCodePoint(text, buffer.cursor()), where("cursor set", at));
    }

    buffer.setCursor(0);
    while (buffer.cursor() < text.size()) {
        const qsizetype before = buffer.cursor();
        keyRight(buffer);
        // This check also ends the loop: a failing QVERIFY2 returns from the test, so a cursor
        // that does not get on is a failure and not an endless run. The walks below rely on the
        // same.
        QVERIFY2(buffer.cursor() > before, where("Right", before));
        QVERIFY2(onCodePoint(text, buffer.cursor()), where("Right", before));
        QVERIFY2(step == 0 || buffer.cursor() == before + step, where("Right", before));
    }
    while (buffer.cursor() > 0) {
        const qsizetype before = buffer.cursor();
        keyLeft(buffer);
        QVERIFY2(buffer.cursor() < before, where("Left", before));
        QVERIFY2(onCodePoint(text, buffer.cursor()), where("Left", before));
    }

    buffer.setCursor(text.size());
    while (buffer.size() > 0) {
        const qsizetype before = buffer.size();
        keyBackspace(buffer);
        QVERIFY2(buffer.size() < before, where("Backspace", before));
        QVERIFY2(step == 0 || buffer.size() == before - step, where("Backspace", before));
        // Looks through the whole text that is left, since half a pair could remain on either side
        // of the removal.
        QVERIFY2(loneSurrogate(buffer.text()) < 0, where("Backspace", before));
        QVERIFY2(onCodePoint(buffer.text(), buffer.cursor()), where("Backspace", before));
    }

    // Backspace has emptied the buffer, so the text is put back for the walk with Delete.
    fill(buffer, text);
    buffer.setCursor(0);
    while (buffer.size() > 0) {
        const qsizetype before = buffer.size();
        keyDelete(buffer);
        QVERIFY2(buffer.size() < before, where("Delete", before));
        QVERIFY2(loneSurrogate(buffer.text()) < 0, where("Delete", before));
    }
}

void TstTerminalBuffer::characterCount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("empty") << QString() << 0LL;
    QTest::newRow("ascii") << QStringLiteral("> AB") << 4LL;
    QTest::newRow("emoji") << QStringLiteral("a") + kEmoji << 2LL;
    QTest::newRow("accent") << QStringLiteral("e\u0301") << 1LL;
    QTest::newRow("skin tone") << kThumb << 1LL;
    // Carriage return and line feed count as two characters here, though Unicode's grapheme rules
    // join them into one; with the "é" that makes three.
    QTest::newRow("carriage return and line feed") << QStringLiteral("\u00e9\r\n") << 3LL;
}

void TstTerminalBuffer::characterCount() {
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QCOMPARE(TerminalBuffer::characterCount(text), count);
}

void TstTerminalBuffer::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("lineStart");
    QTest::addColumn<qsizetype>("lineEnd");
    QTest::addColumn<bool>("promptLine");
    QTest::addColumn<bool>("behindPrompt");
    QTest::addColumn<qsizetype>("promptBefore");

    // The lines start at 0, 5, 9 and 12, and the text is 14 units long. A line's end is the offset
    // of its line feed, which itself belongs to that line, or the end of the text for the last
    // one.
    const QString screen = QStringLiteral("> DA\nOUT\n>X\n> ");
    QTest::newRow("start of text") << screen << 0LL << 0LL << 4LL << true << false << -1LL;
    QTest::newRow("behind the first prompt") << screen << 2LL << 0LL << 4LL << true << true << 0LL;
    QTest::newRow("on the line feed") << screen << 4LL << 0LL << 4LL << true << false << 0LL;
    QTest::newRow("output line") << screen << 7LL << 5LL << 8LL << false << false << 0LL;
    QTest::newRow("prompt without blank") << screen << 11LL << 9LL << 11LL << true << false << 9LL;
    QTest::newRow("last prompt") << screen << 14LL << 12LL << 14LL << true << true << 12LL;
    // promptBefore() looks strictly before the offset: standing at 12, on a prompt's own ">", it
    // finds the one at 9.
    QTest::newRow("before a prompt's >") << screen << 12LL << 12LL << 14LL << true << false << 9LL;
    // A ">" makes a prompt just at the start of a line, so this one counts for none of the three
    // questions.
    QTest::newRow("mid-line >") << QStringLiteral("a> b") << 4LL << 0LL << 4LL << false << false
                                << -1LL;
    QTest::newRow("empty") << QString() << 0LL << 0LL << 0LL << false << false << -1LL;
}

void TstTerminalBuffer::lines() {
    QFETCH(QString, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, lineStart);
    QFETCH(qsizetype, lineEnd);
    QFETCH(bool, promptLine);
    QFETCH(bool, behindPrompt);
    QFETCH(qsizetype, promptBefore);

    TerminalBuffer buffer;
    fill(buffer, text);
    QCOMPARE(buffer.lineAround(offset).start, lineStart);
    QCOMPARE(buffer.lineAround(offset).end, lineEnd);
    QCOMPARE(buffer.isPromptLine(offset), promptLine);
    QCOMPARE(buffer.isRightBehindPrompt(offset), behindPrompt);
    QCOMPARE(buffer.promptBefore(offset), promptBefore);
}

void TstTerminalBuffer::dropOldLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("lineLimit");
    QTest::addColumn<qsizetype>("byteLimit");
    QTest::addColumn<qsizetype>("floor");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<qsizetype>("dropped");

    // Ten units in four lines that start at 0, 2, 5 and 7. `floor` is an offset the cut must not
    // pass, and a limit of 0 means there is none.
    const QString four = QStringLiteral("a\nbb\nc\n> d");
    QTest::newRow("under the limit") << four << 5LL << 0LL << 9LL << four << 0LL;
    QTest::newRow("at the limit") << four << 4LL << 0LL << 9LL << four << 0LL;
    QTest::newRow("one line over")
        << four << 3LL << 0LL << 9LL << QStringLiteral("bb\nc\n> d") << 1LL;
    QTest::newRow("to one line") << four << 1LL << 0LL << 9LL << QStringLiteral("> d") << 3LL;
    // One line is allowed, which would put the cut at 7, but the floor at 5 holds it there: two
    // lines go and two stay, over the limit.
    QTest::newRow("the floor holds")
        << four << 1LL << 0LL << 5LL << QStringLiteral("c\n> d") << 2LL;
    // The first line reaches to 2, past the floor at 1. Lines are not cut in part, so nothing
    // goes.
    QTest::newRow("inside the first line") << four << 1LL << 0LL << 1LL << four << 0LL;
    QTest::newRow("floor at the start") << four << 1LL << 0LL << 0LL << four << 0LL;
    // Bytes are two per code unit: 8 bytes keep at most four units.
    QTest::newRow("bytes") << four << 0LL << 8LL << 9LL << QStringLiteral("> d") << 3LL;
    // The last line alone is 12 bytes, over the limit of 4, and still stays whole.
    QTest::newRow("bytes, long last line")
        << QStringLiteral("a\nbbbbbb") << 0LL << 4LL << 8LL << QStringLiteral("bbbbbb") << 1LL;
    // Three lines would leave "bb\nc\n> d", 8 units or 16 bytes. That is over 12, so another line
    // goes and leaves 10 bytes: the stricter limit wins.
    QTest::newRow("lines and bytes")
        << four << 3LL << 12LL << 9LL << QStringLiteral("c\n> d") << 2LL;
    QTest::newRow("no bound") << four << 0LL << 0LL << 9LL << four << 0LL;
    // Thousands of lines over: the cut is found across many blocks of text.
    const QString many = QStringLiteral("ab\n").repeated(5000) + QStringLiteral("> d");
    // 5001 lines less the 2 allowed gives 4999 dropped.
    QTest::newRow("many lines over")
        << many << 2LL << 0LL << many.size() << QStringLiteral("ab\n> d") << 4999LL;
    // The floor is 12001. Line starts are three units apart, so the last one not past it is 12000,
    // with 4000 lines in front.
    QTest::newRow("many lines over, the floor holds")
        << many << 2LL << 0LL << 3LL * 4000 + 1
        << QStringLiteral("ab\n").repeated(1000) + QStringLiteral("> d") << 4000LL;
    // The line limit alone would drop 1001. Twelve bytes are six units, just what "ab\n> d" needs,
    // so the byte limit takes the cut on to 4999.
    QTest::newRow("many lines, bytes cut further")
        << many << 4000LL << 12LL << many.size() << QStringLiteral("ab\n> d") << 4999LL;
}

void TstTerminalBuffer::overLimitTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("lineLimit");
    QTest::addColumn<qsizetype>("byteLimit");
    QTest::addColumn<qsizetype>("times");
    QTest::addColumn<bool>("over");

    const QString four = QStringLiteral("a\nbb\nc\n> d"); // 4 lines, 20 bytes
    // Twice 2 is 4, and 4 lines are at the bound, not past it. Being over is a strict comparison,
    // for bytes as well.
    QTest::newRow("lines, at twice") << four << 2LL << 0LL << 2LL << false;
    QTest::newRow("lines, past twice") << four << 1LL << 0LL << 2LL << true;
    QTest::newRow("lines, past once only") << four << 3LL << 0LL << 2LL << false;
    QTest::newRow("bytes, at twice") << four << 0LL << 10LL << 2LL << false;
    QTest::newRow("bytes, past twice") << four << 0LL << 9LL << 2LL << true;
    QTest::newRow("empty text") << QString() << 0LL << 1LL << 2LL << false;
    QTest::newRow("no bound") << four << 0LL << 0LL << 2LL << false;
    // Multiplying this limit by 2 would overflow qsizetype. The answer must still be that the text
    // is not over.
    QTest::newRow("huge limit") << four << std::numeric_limits<qsizetype>::max() << 0LL << 2LL
                                << false;
    QTest::newRow("once, as without a factor") << four << 3LL << 0LL << 1LL << true;
}

// The multiple of the limit that a waiting command's line may hold the text to.
void TstTerminalBuffer::overLimitTimes() {
    QFETCH(QString, text);
    QFETCH(qsizetype, lineLimit);
    QFETCH(qsizetype, byteLimit);
    QFETCH(qsizetype, times);
    QFETCH(bool, over);

    TerminalBuffer buffer;
    fill(buffer, text);
    buffer.setLimit(lineLimit, byteLimit);
    QCOMPARE(buffer.isOverLimit(times), over);
    // Left without an argument, isOverLimit() must answer as it does for a factor of 1.
    if (times == 1)
        QCOMPARE(buffer.isOverLimit(), over);
}

// The oldest whole lines go as one edit; marks on them collapse to the start
// or go with their characters, marks behind them stay on theirs.
void TstTerminalBuffer::dropOldLines() {
    QFETCH(QString, text);
    QFETCH(qsizetype, lineLimit);
    QFETCH(qsizetype, byteLimit);
    QFETCH(qsizetype, floor);
    QFETCH(QString, kept);
    QFETCH(qsizetype, dropped);

    TerminalBuffer buffer;
    fill(buffer, text);
    buffer.setCursor(text.size());
    const TerminalBuffer::Mark onFirst = buffer.addMark(0, Gravity::StayBefore);
    // A mark behind the cut moves back with its character: with one line dropped the prompt goes
    // from 7 to 5, where `kept` has its last ">".
    const TerminalBuffer::Mark promptMark =
        buffer.addMark(text.lastIndexOf(u'>'), Gravity::StayBefore, OnRemoval::DropWithCharacter);
    // Stands on the first character, which goes with the first dropped line, so it is still valid
    // just in the rows where nothing is dropped. `onFirst` starts at the same place and collapses
    // to 0 instead.
    const TerminalBuffer::Mark anchor =
        buffer.addMark(0, Gravity::StayBefore, OnRemoval::DropWithCharacter);
    buffer.setLimit(lineLimit, byteLimit);
    // Taken after filling and setting the limit, so that the list below holds nothing but the cut.
    const quint64 revision = buffer.revision();

    QCOMPARE(buffer.dropOldLines(floor), dropped);
    QCOMPARE(buffer.text(), kept);
    QCOMPARE(buffer.droppedLines(), quint64(dropped));
    QCOMPARE(buffer.lineCount(), kept.count(u'\n') + 1);
    QCOMPARE(buffer.cursor(), kept.size());
    QCOMPARE(onFirst.offset(), 0);
    QCOMPARE(promptMark.offset(), kept.lastIndexOf(u'>'));
    QCOMPARE(anchor.isValid(), dropped == 0);
    const auto edits = buffer.editsSince(revision);
    QVERIFY(edits);
    // One edit however many lines go, and none when nothing is dropped: a reader of the journal
    // sees a single removal at 0.
    QCOMPARE(edits->size(), dropped > 0 ? 1 : 0);
    if (dropped > 0) {
        QCOMPARE(edits->first().position, 0);
        QCOMPARE(edits->first().removed, text.size() - kept.size());
        QCOMPARE(edits->first().inserted, 0);
    }
}

void TstTerminalBuffer::lineCountFollowsEdits() {
    QRandomGenerator random(26);
    TerminalBuffer buffer;
    // An empty text is one line, not none; the formula in the loop, line feeds plus one, agrees.
    QCOMPARE(buffer.lineCount(), 1);
    for (int step = 0; step < 2000; ++step) {
        const qsizetype position = random.bounded(int(buffer.size()) + 1);
        // Takes up to half of what follows the position, so removals often run across several
        // lines.
        const qsizetype removed = random.bounded(int(buffer.size() - position) + 1) / 2;
        QString inserted;
        // Inserts 0 to 5 units, about one in four a line feed, so edits add and remove lines all
        // the time. The count is compared after each edit, which shows a slip at the step that
        // made it.
        for (int k = random.bounded(6); k > 0; --k)
            inserted += QStringLiteral("a\n> ").at(random.bounded(4));
        buffer.replace(position, removed, inserted);
        QCOMPARE(buffer.lineCount(), buffer.text().count(u'\n') + 1);
    }
}

// Runs without a GUI application, so no display is needed. The generated moc code is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TstTerminalBuffer)
#include "tst_terminal_buffer.moc"
