/*
 * Checks how a TerminalProvider edits its text, moves its cursor, sends notifications and records
 * edits, using a fresh offline model for each test function or table row. Table rows fix exact
 * results for single operations, while seeded random texts compare cursor moves with plain
 * reference functions that scan or split the whole text. Each check drives the model through its
 * public calls, then reads back text, cursor offset, the count of changed signals and the text
 * revision. Offsets count UTF-16 units from 0 to the text size, and the spies are created after
 * the preparation so that only the operation under test is counted.
 */
#include "provider_fixture.h"
#include "support/journal_replay.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// Nothing here talks to a gateway; the address only has to be well formed.
std::unique_ptr<TerminalProvider> offlineProvider() {
    // The caller owns the returned model, so the unique_ptr has to stay in scope as long as the
    // TerminalProvider reference taken from it is used.
    return providertest::makeProvider(QStringLiteral("http://127.0.0.1:9/api/v1"));
}

// Brings a model into a state through its public operations only.
void setUp(TerminalProvider& provider, const QString& text, qsizetype cursor, bool overwrite) {
    // Expects a fresh model: it starts empty and in insert mode, so the inserted text is the whole
    // content and a single toggle gives overwrite mode. The cursor must lie within the text and at
    // the start of a whole character, because setCursorOffset moves other values and the
    // comparison below would then fail.
    provider.insertAtCursor(text);
    provider.setCursorOffset(cursor);
    if (overwrite)
        provider.toggleInsertMode();
    QCOMPARE(provider.terminalContent(), text);
    QCOMPARE(provider.cursorOffset(), cursor);
}

// The vertical move as a whole-text split, kept literal on purpose: the model's
// boundary search must give the same answers.
std::optional<qsizetype> referenceVertical(const QString& text, qsizetype cursor, qsizetype delta) {
    // Splitting keeps empty parts, so an empty text gives one empty line and the clamp to
    // lines.size() - 1 below has a valid range.
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype start = 0;
    qsizetype current = 0;
    qsizetype currentStart = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (start + lines[i].size() >= cursor) {
            current = i;
            currentStart = start;
            break;
        }
        // The extra 1 stands for the line feed that split() took out; without it the later starts
        // would drift by one unit per line.
        start += lines[i].size() + 1;
    }
    const qsizetype column = cursor - currentStart;
    // The sum must not overflow, so this reference suits only moderate deltas. The extreme values
    // of qsizetype are covered by fixed rows in operations_data instead.
    const qsizetype target = std::clamp<qsizetype>(current + delta, 0, lines.size() - 1);
    // No result means that the move is refused: the clamped target is the line the cursor is
    // already on, as with an upward move on the first line. The caller then expects neither a
    // cursor change nor a notification.
    if (target == current)
        return std::nullopt;
    qsizetype targetStart = 0;
    for (qsizetype i = 0; i < target; ++i)
        targetStart += lines[i].size() + 1;
    // The column shrinks to the length of the target line. Going down from offset 2 in
    // "AB\nC\nDEF", the target starts at 3 and is one unit long, so column 2 becomes 1 and the
    // result is 4.
    const qsizetype targetColumn = std::clamp<qsizetype>(column, 0, lines[target].size());
    return std::clamp<qsizetype>(targetStart + targetColumn, 0, text.size());
}

// The random texts hold no combining marks: only a surrogate pair is split.
qsizetype wholeCharacterStart(const QString& text, qsizetype offset) {
    // The size check comes before the index, since an offset at the end of the text is a valid
    // cursor position but has no unit to read. In "a", a surrogate pair and "b", offset 2 is the
    // low half and becomes 1.
    return offset > 0 && offset < text.size() && text[offset].isLowSurrogate() ? offset - 1
                                                                               : offset;
}

// Only line feeds in front of the cursor count; one directly at the cursor ends the current line.
// For "A\nBC" and cursor 4 the feed at 1 gives a start of 2.
qsizetype referenceLineStart(const QString& text, qsizetype cursor) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < cursor; ++i)
        if (text[i] == QLatin1Char('\n'))
            start = i + 1;
    return start;
}

// The search begins at the cursor itself, so a cursor already in front of a line feed stays there:
// "AB\nC" with cursor 2 gives 2. The last line has no feed and ends at the text size.
qsizetype referenceLineEnd(const QString& text, qsizetype cursor) {
    for (qsizetype i = cursor; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n'))
            return i;
    return text.size();
}

// The length drawn here counts appended characters, from 0 to 59, not units: a surrogate pair adds
// two, so the text may be longer than that. Two of the seven alphabet entries are line feeds,
// which is what makes the lines short and often empty.
QString randomText(QRandomGenerator& random) {
    // Many short and empty lines, some runs of line feeds, a surrogate pair now and then.
    static const QString alphabet = QStringLiteral("ab> \n\n") + QChar(0x4E2D);
    QString text;
    const int length = random.bounded(0, 60);
    for (int i = 0; i < length; ++i) {
        if (random.bounded(30) == 0)
            text += QString::fromUcs4(U"\U0001F600");
        else
            text += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
    }
    return text;
}

} // namespace

// Qt Test runs the private slots as tests and uses a slot named with the suffix _data to fill the
// table for the slot without it, so the two names of such a pair must be changed together. No test
// relies on another having run first, as each builds its own model.
class TstTerminalLineEditing : public QObject {
    Q_OBJECT

private slots:
    void initialState();
    void operations_data();
    void operations();
    void verticalMatchesSplitReference();
    void lineStartAndEndMatchReference();
    void clearTerminalKeepsHistoryAndCountsUp();
    void journalReplaysEveryNotification();
    void journalLimits();
    void largeTextEditsStayLocal();
    void placeEntryKeepsTypedText_data();
    void placeEntryKeepsTypedText();
};

// Other tests lean on these defaults: setUp needs the empty text and insert mode, and the counters
// are compared with absolute values later on.
void TstTerminalLineEditing::initialState() {
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    QCOMPARE(provider.terminalContent(), QString());
    QCOMPARE(provider.cursorOffset(), 0);
    QVERIFY(provider.insertMode());
    QVERIFY(!provider.isConnected());
    QVERIFY(!provider.sessionId());
    QCOMPARE(provider.port(), 9000);
    QCOMPARE(provider.host(), QStringLiteral("localhost"));
    QVERIFY(!provider.aiMode());
    QCOMPARE(provider.terminalClearNonce(), 0);
    QCOMPARE(provider.scrollToCursorTick(), 0);
    QVERIFY(provider.commandHistory().isEmpty());
}

// One table for every line-editing operation: state before, the operation,
// state after and how many notifications it sent.
void TstTerminalLineEditing::operations_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<qsizetype>("number");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<qsizetype>("expectedCursor");
    QTest::addColumn<int>("notifications");

    // The argument column matters only to "insert", and number only to "move", "set" and
    // "vertical"; the other operations ignore both. The parameter order has to match the order of
    // the columns above, since the values are streamed by position.
    auto row = [](const char* name, const QString& text, qsizetype cursor, bool overwrite,
                  const QString& op, const QString& argument, qsizetype number,
                  const QString& expectedText, qsizetype expectedCursor, int notifications) {
        QTest::newRow(name) << text << cursor << overwrite << op << argument << number
                            << expectedText << expectedCursor << notifications;
    };
    const QString none;

    // insertAtCursor / newlineAtCursor
    row("insert mode", "> AB", 2, false, "insert", "X", 0, "> XAB", 3, 1);
    row("overwrite", "> ABC", 2, true, "insert", "X", 0, "> XBC", 3, 1);
    row("overwrite keeps line feed", "> AB\nQ", 4, true, "insert", "X", 0, "> ABX\nQ", 5, 1);
    // Overwriting replaces A and B, then meets the line feed and inserts Y and Z in front of it,
    // so the following line is left whole.
    row("overwrite stops at line feed", "> AB\nQ", 2, true, "insert", "WXYZ", 0, "> WXYZ\nQ", 6, 1);
    row("overwrite at end appends", "> AB", 4, true, "insert", "XY", 0, "> ABXY", 6, 1);
    row("overwrite replaces one unit per unit", "> ABCD", 2, true, "insert", "XY", 0, "> XYCD", 4,
        1);
    row("insert multi-line text", "> ", 2, false, "insert", "A\nB", 0, "> A\nB", 5, 1);
    row("insert empty still notifies", "> A", 1, false, "insert", "", 0, "> A", 1, 1);
    row("insert surrogate pair counts two", "> ", 2, false, "insert",
        QString::fromUcs4(U"\U0001F600"), 0, "> " + QString::fromUcs4(U"\U0001F600"), 4, 1);
    // In overwrite mode a newline takes the place of the character at the cursor, here the A. In
    // front of an existing line feed it is inserted instead, as the next row shows.
    row("newline in overwrite", "> AB", 2, true, "newline", none, 0, "> \nB", 3, 1);
    row("newline in overwrite before line feed", "> A\nB", 3, true, "newline", none, 0, "> A\n\nB",
        4, 1);
    row("newline in insert", "> AB", 3, false, "newline", none, 0, "> A\nB", 4, 1);

    // backspace
    row("backspace behind later prompt refused", "X\n> A", 4, false, "backspace", none, 0, "X\n> A",
        4, 0);
    row("backspace removes command char", "X\n> A", 5, false, "backspace", none, 0, "X\n> ", 4, 1);
    // The guard protects only the position directly behind a complete "> " at the start of a line.
    // One step to the left, backspace deletes the > like an ordinary character.
    row("backspace between > and blank", "X\n> A", 3, false, "backspace", none, 0, "X\n A", 2, 1);
    row("backspace joins lines", "X\n> A", 2, false, "backspace", none, 0, "X> A", 1, 1);
    row("backspace at 0 refused", "> A", 0, false, "backspace", none, 0, "> A", 0, 0);
    row("backspace behind first-line prompt refused", "> ", 2, false, "backspace", none, 0, "> ", 2,
        0);
    row("backspace behind first-line prompt with text after refused", "> AB", 2, false, "backspace",
        none, 0, "> AB", 2, 0);
    row("backspace removes first-line blank without >", "  A", 2, false, "backspace", none, 0, " A",
        1, 1);
    row("backspace on first-line >", ">", 1, false, "backspace", none, 0, "", 0, 1);
    row("backspace on empty text", "", 0, false, "backspace", none, 0, "", 0, 0);

    // deleteAtCursor
    row("delete at end refused", "> A", 3, false, "delete", none, 0, "> A", 3, 0);
    row("delete joins lines", "A\nB", 1, false, "delete", none, 0, "AB", 1, 1);
    // Forward deletion has no prompt guard. The random tests depend on this when they empty the
    // model with two deletes from offset 0.
    row("delete prompt char", "> A", 0, false, "delete", none, 0, " A", 0, 1);

    // moveCursor / setCursorOffset
    row("left at 0 still notifies", "> A", 0, false, "move", none, -1, "> A", 0, 1);
    row("right at end still notifies", "> A", 3, false, "move", none, 1, "> A", 3, 1);
    row("right", "> A", 1, false, "move", none, 1, "> A", 2, 1);
    // Adding the largest qsizetype to cursor 1 would overflow, so the move has to be limited
    // before the sum is formed. The most negative value in the next rows has no positive
    // counterpart and cannot simply be negated.
    row("huge delta saturates", "> A", 1, false, "move", none,
        std::numeric_limits<qsizetype>::max(), "> A", 3, 1);
    row("most negative delta saturates", "> A", 2, false, "move", none,
        std::numeric_limits<qsizetype>::min(), "> A", 0, 1);
    row("most negative delta at 0", "> A", 0, false, "move", none,
        std::numeric_limits<qsizetype>::min(), "> A", 0, 1);
    // Horizontal moves, setCursorOffset, Home and End notify even when the cursor stays where it
    // was. A refused backspace, delete or vertical move sends nothing.
    row("zero delta still notifies", "> A", 2, false, "move", none, 0, "> A", 2, 1);
    row("set negative", "> A", 2, false, "set", none, -5, "> A", 0, 1);
    row("set beyond end", "> A", 0, false, "set", none, 99, "> A", 3, 1);

    // moveCursorVertical
    const QString three = QStringLiteral("> ABCDEF\n> A\n> ABCDEF");
    // The three lines start at 0, 9 and 13. Column 6 does not fit on the middle line of three
    // units, so the cursor lands at 9 + 3 = 12.
    row("down onto short line clamps", three, 6, false, "vertical", none, 1, three, 12, 1);
    // The earlier column 6 is not remembered: from 12 the column is 3, which gives 13 + 3 = 16
    // rather than 19.
    row("down again keeps clamped column", three, 12, false, "vertical", none, 1, three, 16, 1);
    row("up on first line refused", three, 3, false, "vertical", none, -1, three, 3, 0);
    row("down on last line refused", three, 16, false, "vertical", none, 1, three, 16, 0);
    row("page down stops at last line", three, 1, false, "vertical", none, 20, three, 14, 1);
    row("page up stops at first line", three, 20, false, "vertical", none, -20, three, 7, 1);
    row("most negative vertical delta stops at first line", three, 20, false, "vertical", none,
        std::numeric_limits<qsizetype>::min(), three, 7, 1);
    row("most positive vertical delta stops at last line", three, 1, false, "vertical", none,
        std::numeric_limits<qsizetype>::max(), three, 14, 1);
    row("cursor on line feed belongs to its line", "AB\nC\nDEF", 2, false, "vertical", none, 1,
        "AB\nC\nDEF", 4, 1);
    row("up from start of line", "AB\nC", 3, false, "vertical", none, -1, "AB\nC", 0, 1);
    row("down onto empty last line", "AB\n", 1, false, "vertical", none, 1, "AB\n", 3, 1);
    row("empty text refused", "", 0, false, "vertical", none, 1, "", 0, 0);
    row("up from second line of empty lines", "\n\n", 1, false, "vertical", none, -1, "\n\n", 0, 1);

    // Home / End
    row("end on last line", "A\nBC", 2, false, "end", none, 0, "A\nBC", 4, 1);
    row("end in front of line feed stays", "AB\nC", 2, false, "end", none, 0, "AB\nC", 2, 1);
    row("home at 0", "AB", 0, false, "home", none, 0, "AB", 0, 1);
    row("home at line start stays", "A\nBC", 2, false, "home", none, 0, "A\nBC", 2, 1);
    row("home from middle of line", "A\nBC", 4, false, "home", none, 0, "A\nBC", 2, 1);
    row("home on first line", "ABC", 2, false, "home", none, 0, "ABC", 0, 1);

    // insertPrompt / clearTerminal / toggleInsertMode
    row("prompt on empty", "", 0, false, "prompt", none, 0, "> ", 2, 1);
    // The prompt goes to the end of the text whatever the cursor position, here 1. A line feed is
    // put in front only if the text is not empty and does not already end in one.
    row("prompt after open line", "abc", 1, false, "prompt", none, 0, "abc\n> ", 6, 1);
    row("prompt after line feed", "abc\n", 4, false, "prompt", none, 0, "abc\n> ", 6, 1);
    row("clear", "A\nB", 1, false, "clear", none, 0, "> ", 2, 1);
    row("toggle insert mode", "A", 1, false, "toggle", none, 0, "A", 1, 1);

    // Whole characters: a surrogate pair, a letter with its accent and an
    // emoji with its skin tone are each one character to every operation.
    const QString emoji = "a" + QString::fromUcs4(U"\U0001F600") + "b";
    const QString accent = QStringLiteral("e\u0301");
    const QString thumb = QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    // The pair occupies offsets 1 and 2, so 2 lies inside it and is rounded down to 1.
    row("set inside a pair goes to its start", emoji, 0, false, "set", none, 2, emoji, 1, 1);
    row("set inside an accented letter", accent, 0, false, "set", none, 1, accent, 0, 1);
    // The thumb and its skin tone are two surrogate pairs, four units in all. Offset 3 therefore
    // goes back to 0, past a boundary that a check for surrogates alone would accept.
    row("set inside a skin-toned emoji", thumb, 0, false, "set", none, 3, thumb, 0, 1);
    row("overwrite before an emoji replaces all of it", emoji, 1, true, "insert", "x", 0, "axb", 2,
        1);
    row("overwrite an accented letter", accent + "z", 0, true, "insert", "x", 0, "xz", 1, 1);
    row("overwrite a skin-toned emoji", thumb, 0, true, "insert", "x", 0, "x", 1, 1);
    row("backspace removes a pair", emoji, 3, false, "backspace", none, 0, "ab", 1, 1);
    row("backspace removes the letter with its accent", accent, 2, false, "backspace", none, 0, "",
        0, 1);
    row("backspace removes a skin-toned emoji", thumb, 4, false, "backspace", none, 0, "", 0, 1);
    row("delete removes a pair", emoji, 1, false, "delete", none, 0, "ab", 1, 1);
    row("delete removes the letter with its accent", accent, 0, false, "delete", none, 0, "", 0, 1);
    row("right steps over a pair", emoji, 1, false, "move", none, 1, emoji, 3, 1);
    row("left steps over a pair", emoji, 3, false, "move", none, -1, emoji, 1, 1);
    // The second line starts at 4, and column 2 would give offset 6, the low half of the pair. The
    // cursor is rounded down to 5 after the column has been applied.
    row("down onto a column inside a pair", "abc\n" + emoji, 2, false, "vertical", none, 1,
        "abc\n" + emoji, 5, 1);
}

void TstTerminalLineEditing::operations() {
    QFETCH(QString, text);
    QFETCH(qsizetype, cursor);
    QFETCH(bool, overwrite);
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    QFETCH(qsizetype, number);
    QFETCH(QString, expectedText);
    QFETCH(qsizetype, expectedCursor);
    QFETCH(int, notifications);

    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    setUp(provider, text, cursor, overwrite);
    // Taken after setUp, whose own insertion has already raised the revision; the checks below
    // concern only the operation.
    const quint64 revision = provider.textRevision();
    const bool insertMode = provider.insertMode();
    QSignalSpy changed(&provider, &TerminalProvider::changed);

    if (operation == "insert")
        provider.insertAtCursor(argument);
    else if (operation == "newline")
        provider.newlineAtCursor();
    else if (operation == "backspace")
        provider.backspace();
    else if (operation == "delete")
        provider.deleteAtCursor();
    else if (operation == "move")
        provider.moveCursor(number);
    else if (operation == "set")
        provider.setCursorOffset(number);
    else if (operation == "vertical")
        provider.moveCursorVertical(number);
    else if (operation == "home")
        provider.moveCursorToLineStart();
    else if (operation == "end")
        provider.moveCursorToLineEnd();
    else if (operation == "prompt")
        provider.insertPrompt();
    else if (operation == "clear")
        provider.clearTerminal();
    else if (operation == "toggle")
        provider.toggleInsertMode();
    else
        QFAIL("unknown operation in table");

    QCOMPARE(provider.terminalContent(), expectedText);
    QCOMPARE(provider.cursorOffset(), expectedCursor);
    QCOMPARE(changed.count(), notifications);
    QCOMPARE(provider.insertMode(), operation == "toggle" ? !insertMode : insertMode);
    // A notification does not imply a new revision. Inserting an empty string sends changed but
    // leaves the revision alone, so a view can tell that its text is still current.
    if (expectedText == text)
        QCOMPARE(provider.textRevision(), revision);
    else
        QVERIFY(provider.textRevision() > revision);
}

void TstTerminalLineEditing::verticalMatchesSplitReference() {
    // The fixed seed yields the same texts on each run, so a reported failure can be reproduced.
    QRandomGenerator random(20240611);
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    const qsizetype deltas[] = {-20, -3, -1, 1, 2, 20};
    for (int round = 0; round < 400; ++round) {
        // Clearing leaves the prompt with the cursor at 2. The cursor goes to 0 so that the prompt
        // can be removed by forward deletion; backspace would be refused behind it.
        provider.clearTerminal();
        provider.setCursorOffset(0);
        const QString text = randomText(random);
        // Replace the "> " of clearTerminal with the random text.
        provider.deleteAtCursor();
        provider.deleteAtCursor();
        provider.insertAtCursor(text);
        QCOMPARE(provider.terminalContent(), text);
        for (qsizetype offset = 0; offset <= text.size(); ++offset) {
            for (qsizetype delta : deltas) {
                // The cursor never stands inside a surrogate pair, neither
                // where it is set nor where a vertical move takes it.
                provider.setCursorOffset(offset);
                // The reference gets the rounded cursor, not the raw offset, because the model
                // computes its column from where the cursor really stands.
                const qsizetype cursor = wholeCharacterStart(text, offset);
                QCOMPARE(provider.cursorOffset(), cursor);
                // Created anew for each move and after setCursorOffset, which sends a notification
                // of its own that must not be counted.
                QSignalSpy changed(&provider, &TerminalProvider::changed);
                provider.moveCursorVertical(delta);
                // The reference works in plain units and may end inside a pair, so its result is
                // rounded separately. A refused move stays empty, which below means the old cursor
                // and a count of 0.
                std::optional<qsizetype> expected = referenceVertical(text, cursor, delta);
                if (expected)
                    expected = wholeCharacterStart(text, *expected);
                // Line feeds are shown as a visible sign so that the failing text stays readable
                // on one line of the test output.
                const QByteArray where = QStringLiteral("text %1, cursor %2, delta %3")
                                             .arg(QString(text).replace('\n', "⏎"))
                                             .arg(cursor)
                                             .arg(delta)
                                             .toUtf8();
                QVERIFY2(provider.cursorOffset() == expected.value_or(cursor), where.constData());
                QVERIFY2(changed.count() == (expected ? 1 : 0), where.constData());
            }
        }
    }
}

void TstTerminalLineEditing::lineStartAndEndMatchReference() {
    QRandomGenerator random(77);
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(random);
        provider.clearTerminal();
        provider.setCursorOffset(0);
        provider.deleteAtCursor();
        provider.deleteAtCursor();
        provider.insertAtCursor(text);
        for (qsizetype cursor = 0; cursor <= text.size(); ++cursor) {
            provider.setCursorOffset(cursor);
            provider.moveCursorToLineStart();
            // The reference may be given an offset inside a surrogate pair although the model
            // rounds it down. Both halves lie on the same line, so the line start and end are the
            // same for either.
            QCOMPARE(provider.cursorOffset(), referenceLineStart(text, cursor));
            provider.setCursorOffset(cursor);
            provider.moveCursorToLineEnd();
            QCOMPARE(provider.cursorOffset(), referenceLineEnd(text, cursor));
        }
    }
}

void TstTerminalLineEditing::clearTerminalKeepsHistoryAndCountsUp() {
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    provider.insertAtCursor(QStringLiteral("old\n> X"));
    provider.clearTerminal();
    provider.clearTerminal();
    // The nonce rises with each call, even though the second clear finds the text already at "> ".
    // Comparing the text alone would not reveal that second clear.
    QCOMPARE(provider.terminalClearNonce(), 2);
    QCOMPARE(provider.terminalContent(), QStringLiteral("> "));
    QCOMPARE(provider.cursorOffset(), 2);
    // The cleared screen's prompt is guarded like every other one.
    QSignalSpy changed(&provider, &TerminalProvider::changed);
    provider.backspace();
    QCOMPARE(provider.terminalContent(), QStringLiteral("> "));
    QCOMPARE(provider.cursorOffset(), 2);
    QCOMPARE(changed.count(), 0);
}

// A view that keeps the text of its last repaint must reach the current text
// from the journal alone: unchanged stretches where the journal says so.
void TstTerminalLineEditing::journalReplaysEveryNotification() {
    QRandomGenerator random(4242);
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    // Set up before the first edit and before the connection, so that the replay starts from the
    // model's initial state and can follow each notification.
    testsupport::JournalReplay replay(provider);
    int checked = 0;
    QObject::connect(&provider, &TerminalProvider::changed, &provider, [&] {
        const QString problem = replay.check();
        // On failure this returns from the lambda only, not from the test. The loop therefore asks
        // currentTestFailed() after each step and stops at the first mismatch.
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ++checked;
    });
    for (int step = 0; step < 2000; ++step) {
        switch (random.bounded(9)) {
        case 0:
            provider.insertAtCursor(randomText(random));
            break;
        case 1:
            provider.backspace();
            break;
        case 2:
            provider.deleteAtCursor();
            break;
        case 3:
            // The upper bound is exclusive, so offsets run from 0 to one past the end of the text;
            // the last one exercises the clamping.
            provider.setCursorOffset(
                random.bounded(static_cast<int>(provider.terminalContent().size()) + 2));
            break;
        case 4:
            provider.insertPrompt();
            break;
        case 5:
            provider.newlineAtCursor();
            break;
        case 6:
            provider.toggleInsertMode();
            break;
        case 7:
            provider.moveCursorVertical(random.bounded(-3, 4));
            break;
        default:
            // One of nine draws comes here and one in twenty of those clears, about 11 times in
            // 2000 steps. That leaves the text time to grow between clears.
            if (random.bounded(20) == 0)
                provider.clearTerminal();
            break;
        }
        if (QTest::currentTestFailed())
            return;
    }
    // Refused operations and most draws of the default case send nothing, so fewer than 2000
    // checks are normal. The lower bound keeps the test from passing when the lambda hardly ever
    // ran.
    QVERIFY(checked > 1000);
}

void TstTerminalLineEditing::journalLimits() {
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    const quint64 start = provider.textRevision();
    // Asking from the current revision gives an empty list, which means nothing to do. That
    // differs from no value, which means the journal cannot answer.
    QCOMPARE(provider.editsSince(start)->size(), 0);
    QVERIFY(!provider.editsSince(start + 1).has_value()); // a revision from the future

    provider.insertAtCursor(QStringLiteral("ab"));
    const auto one = provider.editsSince(start);
    QVERIFY(one.has_value());
    // The journal holds one entry per edit, not per character: "ab" is a single entry at position
    // 0 with two units inserted.
    QCOMPARE(one->size(), 1);
    QCOMPARE(one->first().position, 0);
    QCOMPARE(one->first().removed, 0);
    QCOMPARE(one->first().inserted, 2);

    // Far enough behind, a view is told to rebuild instead of getting a partial list.
    for (int i = 0; i < 2000; ++i)
        provider.insertAtCursor(QStringLiteral("x"));
    // The 2000 insertions have pushed the first edit out of the journal, so it can no longer
    // bridge the gap from the start revision.
    QVERIFY(!provider.editsSince(start).has_value());
    const auto recent = provider.editsSince(provider.textRevision() - 10);
    QVERIFY(recent.has_value());
    // Each insertion raised the revision by exactly one, so going back ten revisions yields ten
    // entries.
    QCOMPARE(recent->size(), 10);
    // Entries are ordered from oldest to newest. The text now has 2 + 2000 = 2002 units, and the
    // last x was inserted at position 2001.
    QCOMPARE(recent->last().position, provider.terminalContent().size() - 1);

    // Cursor moves are not text edits.
    const quint64 before = provider.textRevision();
    provider.moveCursor(-5);
    provider.moveCursorToLineStart();
    QCOMPARE(provider.textRevision(), before);
}

// A typed character in the middle of a long screen is one small journal entry,
// and moving around the cursor does not look at the whole text.
void TstTerminalLineEditing::largeTextEditsStayLocal() {
    const auto model = offlineProvider();
    TerminalProvider& provider = *model;
    QString big;
    for (int i = 0; i < 100000; ++i)
        big += QStringLiteral("> LINE %1 OF THE SCREEN\n").arg(i);
    provider.insertAtCursor(big);
    // The text is plain ASCII, so no offset lies inside a character and the middle is kept
    // exactly; the position check below needs that.
    provider.setCursorOffset(big.size() / 2);
    const quint64 revision = provider.textRevision();
    provider.insertAtCursor(QStringLiteral("Q"));
    const auto edits = provider.editsSince(revision);
    QVERIFY(edits.has_value());
    QCOMPARE(edits->size(), 1);
    QCOMPARE(edits->first().position, big.size() / 2);
    QCOMPARE(edits->first().inserted, 1);
    QCOMPARE(edits->first().removed, 0);
    provider.moveCursorVertical(-20);
    provider.moveCursorVertical(20);
    QCOMPARE(provider.cursorOffset(), big.size() / 2 + 1);
}

void TstTerminalLineEditing::placeEntryKeepsTypedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<QString>("placed");

    // The answer ends in a line feed, so a "> " appended to it stands at the start of a line and
    // counts as a prompt.
    const QString answer = QStringLiteral("AV PEKSHA\n 1 CA1501 Y9\n");
    QTest::newRow("empty prompt at the end")
        << answer + "> " << answer.size() + 2 << answer + "> SD1Y2";
    QTest::newRow("typed text stays")
        << answer + "> NM1" << answer.size() + 5 << answer + "> NM1\n> SD1Y2";
    QTest::newRow("cursor inside typed text")
        << answer + "> NM1" << answer.size() + 3 << answer + "> NM1\n> SD1Y2";
    // An empty prompt is filled only if the cursor stands on it. Here the cursor is in the answer,
    // so the empty prompt at the end stays and a new one is added below it.
    QTest::newRow("cursor in the answer")
        << answer + "> " << qsizetype(4) << answer + "> \n> SD1Y2";
    // The empty prompt under the cursor is filled in place even though it is not the last line;
    // the prompt at the end remains empty.
    QTest::newRow("the empty prompt the cursor stands on, higher up")
        << "> \n" + answer + "> " << qsizetype(2) << "> SD1Y2\n" + answer + "> ";
    QTest::newRow("no prompt at all")
        << QStringLiteral("text") << qsizetype(4) << QStringLiteral("text\n> SD1Y2");
}

void TstTerminalLineEditing::placeEntryKeepsTypedText() {
    QFETCH(QString, text);
    QFETCH(qsizetype, cursor);
    QFETCH(QString, placed);
    const auto model = offlineProvider();
    setUp(*model, text, cursor, false);
    QSignalSpy changed(model.get(), &TerminalProvider::changed);
    model->placeEntry(QStringLiteral("SD1Y2"));
    QCOMPARE(model->terminalContent(), placed);
    // Adding a line feed, a prompt and the entry still counts as one change, so a view does not
    // see a half-finished state through the signal.
    QCOMPARE(changed.count(), 1);
    // Placed, not sent: the cursor waits behind the entry for Enter.
    QCOMPARE(model->cursorOffset(), placed.indexOf(QStringLiteral("SD1Y2")) + 5);
    QVERIFY(model->pendingCommands().isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTerminalLineEditing)
#include "tst_terminal_line_editing.moc"
