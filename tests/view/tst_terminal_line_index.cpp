#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTest>

#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"

using namespace Qt::Literals::StringLiterals;
using Edit = TerminalBuffer::Edit;

namespace {

// Edits a text and keeps the journal the session model would keep.
struct JournaledText {
    QString text;
    // Kept in the order made. Each position counts in the text as the earlier edits left it, not
    // in the text the index last saw.
    QList<Edit> edits;

    // Changes the text and records the same step. QString::replace cuts a removal that runs past
    // the end, but the journal keeps the number asked for, so callers must keep position + removed
    // within the text.
    void replace(qsizetype position, qsizetype removed, const QString& inserted) {
        text.replace(position, removed, inserted);
        edits.append({position, removed, inserted.size()});
    }
};

// Picks text that stresses different parts of the index: line feeds split lines, a tab's width
// depends on where it stands, Chinese is wider than one column, and the address and flight text
// affect the colouring.
QString randomPiece(QRandomGenerator& random) {
    static const QStringList pieces = {u"\n"_s,
                                       u"\n\n"_s,
                                       u"> "_s,
                                       u"AV PEK"_s,
                                       u"DS# FA Y0 B9"_s,
                                       u"x"_s,
                                       u"中文航班"_s,
                                       u"ERROR: x"_s,
                                       u"https://a.com/x "_s,
                                       u"[k](http://b)"_s,
                                       u"\t"_s,
                                       u" 1 CA1501 DS! F1 A2\n"_s};
    // The upper bound is exclusive, so the largest index drawn is size() - 1.
    return pieces[random.bounded(qsizetype(0), pieces.size())];
}

// Widths added up chunk by chunk may differ from one sum in the last bits (a
// line's width is a float), never by a character.
bool nearlyEqual(qreal a, qreal b) {
    // A fixed part for small values plus a part that grows with b. For b = 100000 the allowed
    // difference is 0.01 + 0.1 = 0.11.
    return std::abs(a - b) <= 0.01 + 1e-6 * std::abs(b);
}

// An edited long line keeps its own cuts, which need not be those a rebuild
// makes: its chunks must join to the line, start with a whole character, stay
// near the chunk length and sit where the widths of the chunks before them end.
void checkChunks(TerminalLineIndex& index, const QString& text, qsizetype line) {
    const QStringView lineText = index.lineText(text, line);
    QCOMPARE(index.chunkStart(line, 0), 0);
    QCOMPARE(index.chunkX(line, 0), 0.0);
    QString laidOut;
    qreal x = 0;
    for (qsizetype chunk = 0; chunk < index.chunkCount(line); ++chunk) {
        const qsizetype start = index.chunkStart(line, chunk);
        const qsizetype end = chunk + 1 < index.chunkCount(line) ? index.chunkStart(line, chunk + 1)
                                                                 : lineText.size();
        QVERIFY2(start < end, "no empty chunk");
        QVERIFY(end - start <= TerminalLineIndex::chunkLength + 64);
        QVERIFY(chunk == 0 || (!lineText[start].isLowSurrogate() && !lineText[start].isMark()));
        QVERIFY2(nearlyEqual(index.chunkX(line, chunk), x),
                 qPrintable(u"chunk %1 at x %2, widths before it %3"_s.arg(chunk)
                                .arg(index.chunkX(line, chunk))
                                .arg(x)));
        // Coloured by the line's kept marks as by a look at the whole line,
        // also where a layout from before an edit was kept.
        const RunSpans spans = terminal_highlighter::highlightLineSpansNear(lineText, start, end);
        QVERIFY(index.runsAround(text, line, start) == spans);
        const QTextLayout& layout = index.layout(text, line, chunk);
        QList<QTextLayout::FormatRange> formats;
        for (const RunSpan& span : spans) {
            formats.append({int(span.start - start) + TerminalLineIndex::layoutLead,
                            int(span.length), TerminalStyles::format(span.style)});
        }
        // Drawn in its runs' colours: by their formats, or by the pen when
        // the whole chunk has one plain colour.
        if (layout.formats().isEmpty()) {
            QCOMPARE(formats.size(), 1);
            QCOMPARE(formats.front().format.properties().size(), 1);
            QCOMPARE(index.layoutPen(line, chunk), formats.front().format.foreground().color());
        } else {
            QVERIFY2(layout.formats() == formats, qPrintable(u"colours of chunk %1"_s.arg(chunk)));
        }
        laidOut += layout.text().mid(TerminalLineIndex::layoutLead);
        x += layout.lineAt(0).naturalTextWidth();
    }
    QCOMPARE(laidOut, TerminalLineIndex::shownText(lineText));
    QVERIFY(nearlyEqual(index.lineWidth(line), x));
}

void compareWithRebuild(TerminalLineIndex& index, const QString& text) {
    TerminalLineIndex fresh(index.font());
    fresh.rebuild(text);
    QCOMPARE(index.textLength(), text.size());
    QCOMPARE(index.lineCount(), fresh.lineCount());
    for (qsizetype line = 0; line < fresh.lineCount(); ++line) {
        QCOMPARE(index.lineStart(line), fresh.lineStart(line));
        QCOMPARE(index.lineEnd(line), fresh.lineEnd(line));
        // Cached runs and layouts must describe the present line.
        QVERIFY(index.runs(text, line) == fresh.runs(text, line));
        const QStringView lineText = index.lineText(text, line);
        if (index.chunkCount(line) > 1 && lineText.size() <= TerminalLineIndex::chunkThreshold) {
            // The edited line in pieces: the caret and clicks land where the
            // whole line's layout puts them, to the fraction of a pixel.
            QCOMPARE(fresh.chunkCount(line), 1);
            QString laidOut;
            for (qsizetype chunk = 0; chunk < index.chunkCount(line); ++chunk) {
                laidOut +=
                    index.layout(text, line, chunk).text().mid(TerminalLineIndex::layoutLead);
            }
            QCOMPARE(laidOut, TerminalLineIndex::shownText(lineText));
            for (qsizetype column = 0; column <= lineText.size(); ++column) {
                const qreal x = fresh.cursorToX(text, line, column);
                QCOMPARE(index.cursorToX(text, line, column), x);
                QCOMPARE(index.xToCursor(text, line, x + 0.1),
                         fresh.xToCursor(text, line, x + 0.1));
            }
            QCOMPARE(index.lineWidth(line), fresh.lineWidth(line));
            continue;
        }
        if (fresh.chunkCount(line) > 1 || index.chunkCount(line) > 1) {
            QVERIFY(lineText.size() > TerminalLineIndex::chunkThreshold);
            // A tab steps from the start of its chunk, so where the cuts are
            // changes the width of a line with tabs.
            if (!index.lineText(text, line).contains(u'\t')) {
                QVERIFY(nearlyEqual(index.lineWidth(line), fresh.lineWidth(line)));
            }
            checkChunks(index, text, line);
            continue;
        }
        QCOMPARE(index.lineWidth(line), fresh.lineWidth(line));
        QCOMPARE(index.chunkX(line, 0), 0.0);
        QCOMPARE(index.layout(text, line).text().mid(TerminalLineIndex::layoutLead),
                 TerminalLineIndex::shownText(index.lineText(text, line)));
    }
    qreal widest = 0;
    for (qsizetype line = 0; line < index.lineCount(); ++line) {
        widest = std::max<qreal>(widest, index.lineWidth(line));
    }
    QCOMPARE(index.maxLineWidth(), widest);
}

} // namespace

// Each test builds its own index with the base font, so the tests share no state and do not depend
// on their order.
class TestTerminalLineIndex : public QObject {
    Q_OBJECT

private slots:
    void rebuildSplitsAtEveryLineFeed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("starts");
        // There is one line more than there are line feeds, so an empty text still has one line.
        // In "ab\n" the feed is at 2 and an empty last line starts at 3, which is the text's
        // length.
        QTest::newRow("empty") << QString() << QList<qsizetype>{0};
        QTest::newRow("one line") << u"> AV"_s << QList<qsizetype>{0};
        QTest::newRow("trailing line feed") << u"ab\n"_s << QList<qsizetype>{0, 3};
        QTest::newRow("empty lines") << u"\n\nx"_s << QList<qsizetype>{0, 1, 2};
    }

    void rebuildSplitsAtEveryLineFeed() {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, starts);
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(text);
        QCOMPARE(index.lineCount(), starts.size());
        for (qsizetype i = 0; i < starts.size(); ++i) {
            QCOMPARE(index.lineStart(i), starts[i]);
            QCOMPARE(index.lineAt(starts[i]), i);
        }
        // Offsets outside the text are clamped to the first or the last line.
        QCOMPARE(index.lineAt(-5), 0);
        QCOMPARE(index.lineAt(text.size() + 5), starts.size() - 1);
    }

    // Whatever the edits, the updated index equals one built from scratch.
    void incrementalEqualsRebuild_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("short lines") << u"> AVPEKSHA\n 1 CA1501 DS# FA Y0\nERROR: x\n> "_s;
        // 11 code units repeated 900 times make a line of 9900, longer than the 8800 units that
        // chunkBoundariesKeepCharactersWhole requires to be cut.
        QTest::newRow("a chunked line")
            << u"> AV\n"_s + QString(u"CA1501 DS# "_s).repeated(900) + u"\n> "_s;
    }

    void incrementalEqualsRebuild() {
        QFETCH(QString, start);
        // The fixed seed gives the same edits in every run, so a failing round can be reproduced.
        QRandomGenerator random(7);
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        model.text = start;
        index.rebuild(model.text);
        // One index lives through all the rounds, so an error left behind by one batch can still
        // show up in a later one.
        for (int round = 0; round < 400; ++round) {
            // Runs and layouts of some lines are cached before the edits.
            for (int k = 0; k < 3; ++k) {
                // Drawn before the edits, while the index and the text still agree on the number
                // of lines.
                const qsizetype line = random.bounded(index.lineCount());
                index.runs(model.text, line);
                index.layout(model.text, line);
            }
            model.edits.clear();
            // One to four edits go into a batch, as the upper bound is exclusive. They are applied
            // together, so later positions depend on the earlier edits.
            const int count = random.bounded(1, 5);
            for (int k = 0; k < count; ++k) {
                const qsizetype length = model.text.size();
                if (random.bounded(4) == 0) {
                    // The scrollback limit: whole lines go from the top, also
                    // lines the edits before it brought.
                    const qsizetype feed = model.text.indexOf(u'\n', random.bounded(length + 1));
                    // The search starts at a random offset and may find no feed after it; the pass
                    // then makes an ordinary edit. In "ab\ncd" the feed at 2 removes three units
                    // and leaves "cd".
                    if (feed >= 0) {
                        model.replace(0, feed + 1, QString());
                        continue;
                    }
                }
                // Half of these edits go to the very end, where output is appended; the others may
                // fall anywhere, the end included.
                const qsizetype position =
                    random.bounded(2) == 0 ? length : random.bounded(length + 1);
                const qsizetype removed =
                    random.bounded(4) == 0
                        ? random.bounded(std::min<qsizetype>(length - position, 40) + 1)
                        : 0;
                // With nothing removed either, this journals an edit that changes nothing, which
                // applyEdits must accept as well.
                const QString inserted = random.bounded(5) == 0 ? QString() : randomPiece(random);
                model.replace(position, removed, inserted);
            }
            const auto damage = index.applyEdits(model.text, model.edits);
            // A full rebuild would make the comparison below pass without testing the incremental
            // update.
            QVERIFY(!damage.full);
            compareWithRebuild(index, model.text);
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round << model.text;
                return;
            }
        }
    }

    // A screen of short lines costs the index one 16-byte entry a line.
    void shortLinesCostSixteenBytes() {
        QString text;
        for (int i = 0; i < 100000; ++i) {
            text += u"L%1 OK\n"_s.arg(i);
        }
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(text);
        // Each of the 100000 lines ends in a feed, so an empty last line is added to them.
        QCOMPARE(index.lineCount(), 100001);
        QVERIFY(TerminalLineIndex::lineEntryBytes() <= 16);
        // The capacity is checked and not just the size of an entry, so spare room left from
        // growing the list counts too. The limit here is 100001 * 16 = 1600016 bytes.
        QVERIFY2(index.lineEntriesCapacityBytes() <= std::size_t(index.lineCount()) * 16,
                 qPrintable(u"%1 bytes"_s.arg(index.lineEntriesCapacityBytes())));
    }

    // Lines dropped from the top are never measured again: the lines below
    // keep their cached runs and layouts.
    void droppedLinesKeepTheRest() {
        QString text;
        for (int i = 0; i < 50; ++i) {
            text += u"line %1 https://a.example/%1\n"_s.arg(i);
        }
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(text);
        index.layout(text, 40);
        QVERIFY(!index.hasCachedRuns(45));
        index.runs(text, 45);
        const qsizetype cut = index.lineStart(10);
        JournaledText model{text, {}};
        // The text grows at the end before it loses lines at the top, so one batch touches both
        // ends and must leave the lines between them alone.
        model.replace(model.text.size(), 0, u"new\n"_s);
        model.replace(0, cut, QString());
        const auto damage = index.applyEdits(model.text, model.edits);
        QVERIFY(!damage.full);
        QCOMPARE(damage.firstLine, 0);
        QVERIFY(index.hasCachedRuns(35));
        QCOMPARE(index.cachedLayoutCount(), 1);
        compareWithRebuild(index, model.text);
    }

    void typedCharacterDamagesItsLineOnly() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        model.text = u"one\ntwo\n> thr"_s;
        index.rebuild(model.text);
        // The third line starts at 8, so offset 9 is just behind its ">" and the line becomes ">x
        // thr".
        model.replace(9, 0, u"x"_s);
        const auto typed = index.applyEdits(model.text, model.edits);
        QCOMPARE(typed.firstLine, 2);
        QCOMPARE(typed.removedLines, 1);
        QCOMPARE(typed.insertedLines, 1);

        model.edits.clear();
        model.replace(model.text.size(), 0, u"\nout\n> "_s);
        const auto output = index.applyEdits(model.text, model.edits);
        // The appended text begins on the line that was last, so that line is replaced too: one
        // line goes and ">x thr", "out" and "> " take its place.
        QCOMPARE(output.firstLine, 2);
        QCOMPARE(output.removedLines, 1);
        QCOMPARE(output.insertedLines, 3);
    }

    void widestLineFollowsEdits() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        model.text = u"short\n"_s + QString(200, u'W') + u"\nmid line"_s;
        index.rebuild(model.text);
        const qreal wide = index.maxLineWidth();
        QVERIFY(wide > index.lineWidth(0));
        // Deleting the widest line shrinks the content.
        model.replace(6, 201, QString());
        index.applyEdits(model.text, model.edits);
        QCOMPARE(index.maxLineWidth(), index.lineWidth(1));
        QVERIFY(index.maxLineWidth() < wide);
    }

    // Chinese characters are wider than the monospaced advance.
    void chineseLinesAreMeasured() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        const QString text = u"航班查询航班查询\nABCDEFGH\n> 张三 LI/SI（成人）「确认」\n"
                             u"Café — naïve ½\n\u0645\u0631\u062D\u0628\u0627 e\u0301"_s;
        index.rebuild(text);
        // Both lines have eight characters, so a width counted as characters times one advance
        // would make them equal.
        QVERIFY(index.lineWidth(0) > index.lineWidth(1) * 1.5);
        for (qsizetype line = 0; line < index.lineCount(); ++line) {
            QCOMPARE(index.lineWidth(line), index.layout(text, line).lineAt(0).naturalTextWidth());
        }
    }

    void controlCharactersAreShownAsSymbols_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The string literal carries its length, so the NUL is part of the text and does not end
        // it.
        QTest::newRow("NUL") << u"a\u0000b"_s << u"a\u2400b"_s;
        // Codes below 0x20 are shown as U+2400 plus the code: ESC, 0x1B, becomes U+241B. DEL lies
        // outside that range and has a symbol of its own, U+2421.
        QTest::newRow("BEL, ESC, US") << u"\u0007\u001B[0m\u001F"_s << u"\u2407\u241B[0m\u241F"_s;
        QTest::newRow("carriage return") << u"ok\r"_s << u"ok\u240D"_s;
        QTest::newRow("tab stays") << u"a\tb"_s << u"a\tb"_s;
        QTest::newRow("DEL") << u"x\u007F"_s << u"x\u2421"_s;
        QTest::newRow("C1") << u"\u0080\u0085\u009B\u009F"_s << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("embeddings, overrides")
            << u"\u202A\u202B\u202C\u202D\u202E"_s << u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("isolates") << u"\u2066\u2067\u2068\u2069"_s << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("direction marks") << u"\u200E\u200F\u061C"_s << u"\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("line and paragraph separators") << u"\u2028\u2029"_s << u"\uFFFD\uFFFD"_s;
        // Several of these stand right beside a replaced range: U+00A0 follows U+009F, U+202F
        // follows U+202E, U+206A follows U+2069, and U+061B and U+200D come just before replaced
        // marks.
        QTest::newRow("neighbours unchanged")
            << u"\u00A0\u00E9\u061B\u200D\u202F\u206A\u2420\u4E2D"_s
            << u"\u00A0\u00E9\u061B\u200D\u202F\u206A\u2420\u4E2D"_s;
    }

    // One shown code unit for each stored one, so columns keep their offsets.
    void controlCharactersAreShownAsSymbols() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(TerminalLineIndex::shownText(stored), shown);
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(stored);
        // U+202D, the left-to-right override, is the lead of the layout's text. It keeps the
        // stored order on screen, and tests that want only the line's characters skip it with
        // layoutLead.
        QCOMPARE(index.layout(stored, 0).text(), u"\u202D"_s + shown);
        // The width is measured on what is drawn.
        QCOMPARE(index.lineWidth(0), index.layout(stored, 0).lineAt(0).naturalTextWidth());
    }

    void linesAreDrawnLeftToRight_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("line separator") << u"> AV PEK\u2028SHA 1 CA1501 DS# F8"_s;
        QTest::newRow("paragraph separator") << u"> AV\u2029PEKSHA"_s;
        QTest::newRow("arabic letter mark") << u"> 100-200\u061C"_s;
        QTest::newRow("left-to-right mark") << u"> \u200EAV 100"_s;
        QTest::newRow("right-to-left mark") << u"> \u200F100-200 300"_s;
        QTest::newRow("right-to-left override") << u"> \u202E100-200\u202C"_s;
        QTest::newRow("right-to-left isolate") << u"> \u2067100-200\u2069 end"_s;
        QTest::newRow("hebrew and digits") << u"> \u05E9\u05DC\u05D5\u05DD 100-200 abc"_s;
        QTest::newRow("arabic and digits") << u"> \u0645\u0631\u062D\u0628\u0627 100-200"_s;
        QTest::newRow("long line") << u"> \u05E9\u05DC 12 "_s.repeated(400) + u"\u200F9"_s;
    }

    // Whatever the host sends, the line keeps its stored order: each column
    // stands right of the one before it, the prompt starts at x 0 and what
    // is drawn is as wide as what was measured.
    void linesAreDrawnLeftToRight() {
        QFETCH(QString, line);
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(line);
        QCOMPARE(index.cursorToX(line, 0, 0), 0.0);
        // Below 0, so that column 0 at x 0 passes the strict comparison.
        qreal before = -1;
        for (qsizetype column = 0; column <= line.size(); ++column) {
            const qreal x = index.cursorToX(line, 0, column);
            // Strict even at direction marks, which would have no width of their own: they are
            // drawn as U+FFFD and so take up room.
            QVERIFY2(x > before,
                     qPrintable(u"column %1 at x %2, the one before at %3"_s.arg(column).arg(x).arg(
                         before)));
            before = x;
        }
        QVERIFY(nearlyEqual(index.cursorToX(line, 0, line.size()), index.lineWidth(0)));
        qreal drawn = 0;
        for (qsizetype chunk = 0; chunk < index.chunkCount(0); ++chunk) {
            const QTextLayout& layout = index.layout(line, 0, chunk);
            QCOMPARE(layout.lineCount(), 1);
            // The single line must hold the whole text, lead included, so nothing has wrapped out
            // of sight or out of the measured width.
            QCOMPARE(layout.lineAt(0).textLength(), layout.text().size());
            QCOMPARE(layout.text().front(), QChar(0x202D));
            drawn += layout.lineAt(0).naturalTextWidth();
        }
        QVERIFY(nearlyEqual(drawn, index.lineWidth(0)));
    }

    void chunkBoundariesKeepCharactersWhole_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("cutAfterSpace");
        const QString emoji = u"\U0001F600"_s;
        QTest::newRow("after a space") << QString(u"CA1501 DS# "_s).repeated(800) << true;
        // Without a space, a cut at the chunk length would fall inside a
        // character: the two letters in front put it there.
        QTest::newRow("surrogate pairs") << u"bb"_s + (u"a"_s + emoji).repeated(3000) << false;
        // Two letters and then groups of three units put the marks at indices 4, 7, 10 and so on,
        // each one above a multiple of three. The low surrogates of the row before sit at the same
        // places.
        QTest::newRow("combining marks") << u"bb"_s + u"ae\u0301"_s.repeated(3000) << false;
    }

    void chunkBoundariesKeepCharactersWhole() {
        QFETCH(QString, line);
        QFETCH(bool, cutAfterSpace);
        const QChar atLength = line.at(TerminalLineIndex::chunkLength);
        // Guards the test data: if chunkLength changes and no longer falls inside a character, the
        // rows without a space would prove nothing.
        QVERIFY(cutAfterSpace || atLength.isLowSurrogate() || atLength.isMark());
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(line);
        QVERIFY(index.chunkCount(0) > 1);
        QString joined;
        for (qsizetype chunk = 0; chunk < index.chunkCount(0); ++chunk) {
            const qsizetype start = index.chunkStart(0, chunk);
            if (chunk > 0) {
                QVERIFY(!line.at(start).isLowSurrogate() && !line.at(start).isMark());
                QVERIFY(!cutAfterSpace || line.at(start - 1) == u' ');
                QVERIFY(start > index.chunkStart(0, chunk - 1));
                QVERIFY(index.chunkX(0, chunk) > index.chunkX(0, chunk - 1));
            }
            joined += index.layout(line, 0, chunk).text().mid(TerminalLineIndex::layoutLead);
        }
        // Compared with the stored line directly, which works because these rows hold no
        // characters that are shown as something else.
        QCOMPARE(joined, line);
    }

    // Only the chunks in the asked x range are laid out, and the caret and
    // hit-testing agree across them.
    void longLineIsLaidOutWhereAsked() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        const QString line = QString(u"CA1501 DS# "_s).repeated(100000); // 1.1 M code units
        index.rebuild(line);
        // Averaged over 100 letters, so that rounding in one measurement is not multiplied by a
        // million columns.
        const qreal advance =
            QFontMetricsF(index.font()).horizontalAdvance(QString(100, u'M')) / 100;
        QCOMPARE(index.lineWidth(0), float(line.size() * advance));
        // The width of the whole line is known although no layout has been kept.
        QCOMPARE(index.cachedLayoutLength(), 0);
        for (const qsizetype column :
             {qsizetype(0), line.size() / 2 + 3, line.size() - 1, line.size()}) {
            const qreal x = index.cursorToX(line, 0, column);
            QVERIFY2(std::abs(x - qreal(column) * advance) < 0.5,
                     qPrintable(u"column %1 at x %2"_s.arg(column).arg(x)));
            // A quarter of a column to the right is still nearer to this caret position than to
            // the next. At the line's end the hit must stay on the last position.
            QCOMPARE(index.xToCursor(line, 0, x + advance / 4), column);
        }
        // Four columns were asked for, so at most four chunks may have been laid out; 16 units
        // each allow for the lead and a cut off the exact length.
        QVERIFY(index.cachedLayoutLength() <= 4 * (TerminalLineIndex::chunkLength + 16));
        const auto [first, last] = index.chunksIn(0, 500000 * advance, 500000 * advance + 1280);
        // A range 1280 wide may cross one cut, so it can touch two neighbouring chunks but no
        // more.
        QVERIFY(last - first <= 1);
        QVERIFY(index.chunkX(0, first) <= 500000 * advance);
    }

    // Typing and deleting inside a long line re-cuts only the chunks near the
    // edit; the rest keep their cuts, shifted.
    void editsInsideLongLineKeepChunksSound_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("piece"); // typed, then deleted again
        const QString words = QString(u"CA1501 DS# "_s).repeated(2000);
        QTest::newRow("letters") << words << u"x"_s;
        QTest::newRow("a space") << words << u" "_s;
        QTest::newRow("a combining mark") << words << u"\u0301"_s;
        QTest::newRow("a surrogate pair") << QString(22000, u'a') << u"\U0001F600"_s;
        QTest::newRow("Chinese") << u"航班查询 "_s.repeated(5000) << u"中文"_s;
        QTest::newRow("a long paste") << words << QString(u"ZZ "_s).repeated(3000);
        // Pieces that change the rule the whole line is coloured by.
        QTest::newRow("an address") << words << u"https://a.cn/x "_s;
        QTest::newRow("a flight mark") << QString(u"CA1501 Y0 "_s).repeated(2000) << u"DS!"_s;
    }

    void editsInsideLongLineKeepChunksSound() {
        QFETCH(QString, line);
        QFETCH(QString, piece);
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        model.text = u"> AV\n"_s + line + u"\n> "_s;
        index.rebuild(model.text);
        // Stays valid for the whole test, since no edit is made before the line.
        const qsizetype lineStart = index.lineStart(1);
        const qsizetype chunkCount = index.chunkCount(1);
        // With at least five chunks, the second, the middle and the last one used below are three
        // different chunks.
        QVERIFY(chunkCount > 4);
        // At the line's start and end, in a chunk, and on both sides of a cut.
        QList<qsizetype> columns{0, line.size(), line.size() / 2 + 5};
        for (const qsizetype chunk : {qsizetype(1), chunkCount / 2, chunkCount - 1}) {
            // These columns come from the first cuts. Edits may move the cuts later, but each
            // column stays within the line because every piece is deleted again.
            columns << index.chunkStart(1, chunk) << index.chunkStart(1, chunk) - 1
                    << index.chunkStart(1, chunk) + 1;
        }
        for (const qsizetype column : columns) {
            // Layouts around the edit: the edited chunks' to drop, the others'
            // to keep if their colours stay.
            const qsizetype edited = index.chunkAt(1, column);
            // Up to three chunks on each side are cached. The count is read anew because earlier
            // edits may have changed the number of chunks.
            for (qsizetype chunk = std::max<qsizetype>(0, edited - 3);
                 chunk <= std::min(index.chunkCount(1) - 1, edited + 3); ++chunk) {
                index.layout(model.text, 1, chunk);
            }
            model.edits.clear();
            model.replace(lineStart + column, 0, piece);
            QCOMPARE(index.applyEdits(model.text, model.edits).removedLines, 1);
            compareWithRebuild(index, model.text);
            model.edits.clear();
            // Brings the text back but not necessarily the old cuts, so the next column is tried
            // on an index that has already been edited.
            model.replace(lineStart + column, piece.size(), QString());
            QCOMPARE(index.applyEdits(model.text, model.edits).insertedLines, 1);
            compareWithRebuild(index, model.text);
            if (QTest::currentTestFailed()) {
                qWarning() << "column" << column;
                return;
            }
        }
        // Deleting most of it leaves a short line, measured whole again.
        model.edits.clear();
        // Keeps the first ten and the last ten units of the line.
        model.replace(lineStart + 10, line.size() - 20, QString());
        index.applyEdits(model.text, model.edits);
        QCOMPARE(index.chunkCount(1), 1);
        compareWithRebuild(index, model.text);
    }

    void inconsistentJournalRebuilds_data() {
        QTest::addColumn<QList<Edit>>("edits");
        QTest::newRow("beyond the end") << QList<Edit>{{50, 1, 0}};
        // The indexed text has 5 units and the edit adds 2, but the new text has 8. Such a journal
        // cannot lead to it, so only a full rebuild can be right.
        QTest::newRow("lengths disagree") << QList<Edit>{{0, 0, 2}};
        QTest::newRow("negative") << QList<Edit>{{-1, 0, 0}};
    }

    void inconsistentJournalRebuilds() {
        QFETCH(QList<Edit>, edits);
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(u"ab\ncd"_s);
        const QString text = u"ab\ncd\nef"_s;
        const auto damage = index.applyEdits(text, edits);
        QVERIFY(damage.full);
        compareWithRebuild(index, text);
    }

    void layoutsOutsideTheWindowAreDropped() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        QString text;
        for (int i = 0; i < 100; ++i) {
            text += u"line %1\n"_s.arg(i);
        }
        index.rebuild(text);
        for (qsizetype line = 0; line < 100; ++line) {
            index.layout(text, line);
        }
        index.trimLayouts(10, 20, 90);
        QCOMPARE(index.cachedLayoutCount(), 12);
        QVERIFY(index.hasCachedRuns(50)); // runs stay cached for every line
    }
};

// Creates the application object that fonts and text layouts need before any test runs. The moc
// file is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTerminalLineIndex)
#include "tst_terminal_line_index.moc"
