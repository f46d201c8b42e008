/*
 * Checks that a line index updated from a journal of edits stays equal to one built from the whole
 * text. JournaledText changes a string and records each change; applyEdits() takes the final
 * string with that journal and reports which lines were damaged. compareWithRebuild() then sets
 * the index against a fresh one, cached runs and layouts included. The journal must cover just the
 * changes since the last update, so tests that go on editing clear it first.
 */
#include <QRandomGenerator>
#include <QTest>

#include "screens/terminal/terminal_highlighter.h"
#include "screens/terminal/terminal_line_index.h"

using namespace Qt::Literals::StringLiterals;
using Edit = TerminalProvider::TextEdit;

namespace {

// Edits a text and keeps the journal the session model would keep.
struct JournaledText {
    // The text after all edits so far; each new position refers to this state, not to the text
    // before the first edit.
    QString text;
    // Holds positions and lengths only. The inserted characters themselves have to be read from
    // the final text.
    QList<Edit> edits;

    // The removed length must lie within the text. QString::replace() would cut it short at the
    // end, but the journal would keep the full number and the lengths would no longer agree.
    void replace(qsizetype position, qsizetype removed, const QString& inserted) {
        text.replace(position, removed, inserted);
        edits.append({position, removed, inserted.size()});
    }
};

// Line feeds split lines, and the other pieces give the highlighter prompts, links, errors and
// wide characters to mark. Later edits may land inside a piece, so broken forms occur too.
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
    // The upper bound is exclusive, so the index stays within the list.
    return pieces[random.bounded(qsizetype(0), pieces.size())];
}

// The index is not const because runs() and layout() fill its caches. A failed check here returns
// only from this helper, so a caller that loops has to ask currentTestFailed() itself.
void compareWithRebuild(TerminalLineIndex& index, const QString& text) {
    // Built with the same font, as widths would differ otherwise.
    TerminalLineIndex fresh(index.font());
    fresh.rebuild(text);
    QCOMPARE(index.textLength(), text.size());
    QCOMPARE(index.lineCount(), fresh.lineCount());
    for (qsizetype line = 0; line < fresh.lineCount(); ++line) {
        QCOMPARE(index.lineStart(line), fresh.lineStart(line));
        QCOMPARE(index.lineEnd(line), fresh.lineEnd(line));
        QCOMPARE(index.lineWidth(line), fresh.lineWidth(line));
        // Cached runs and layouts must describe the present line.
        QVERIFY(index.runs(text, line) == fresh.runs(text, line));
        QCOMPARE(index.layout(text, line).text(), index.lineText(text, line).toString());
    }
    QCOMPARE(index.maxLineWidth(), fresh.maxLineWidth());
}

} // namespace

class TestTerminalLineIndex : public QObject {
    Q_OBJECT

private slots:
    // An empty text still has one line. A line feed at the very end opens another, empty one:
    // "ab\n" gives starts 0 and 3, and 3 is also the text's length.
    void rebuildSplitsAtEveryLineFeed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("starts");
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
        // Positions outside the text fall to the nearest line: the first for a negative one, the
        // last for one past the end.
        QCOMPARE(index.lineAt(-5), 0);
        QCOMPARE(index.lineAt(text.size() + 5), starts.size() - 1);
    }

    // Whatever the edits, the updated index equals one built from scratch.
    void incrementalEqualsRebuild() {
        // The fixed seed repeats the same edits on every run, so a failing round can be
        // reproduced.
        QRandomGenerator random(7);
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        model.text = u"> AVPEKSHA\n 1 CA1501 DS# FA Y0\nERROR: x\n> "_s;
        index.rebuild(model.text);
        for (int round = 0; round < 400; ++round) {
            // Runs and layouts of some lines are cached before the edits.
            for (int k = 0; k < 3; ++k) {
                // There is at least one line even in an empty text, so the bound is never zero.
                const qsizetype line = random.bounded(index.lineCount());
                index.runs(model.text, line);
                index.layout(model.text, line);
            }
            // Edits of earlier rounds are already in the index; replaying them would make the
            // lengths disagree.
            model.edits.clear();
            // One to four edits per update, so that later ones can overlap or shift earlier ones.
            const int count = random.bounded(1, 5);
            for (int k = 0; k < count; ++k) {
                const qsizetype length = model.text.size();
                // The position may equal the length, which appends. About a quarter of the edits
                // may remove text, at most 40 characters and never past the end. With nothing
                // removed and nothing inserted the edit is empty, and that has to be accepted as
                // well.
                const qsizetype position = random.bounded(length + 1);
                const qsizetype removed =
                    random.bounded(4) == 0
                        ? random.bounded(std::min<qsizetype>(length - position, 40) + 1)
                        : 0;
                const QString inserted = random.bounded(5) == 0 ? QString() : randomPiece(random);
                model.replace(position, removed, inserted);
            }
            const auto damage = index.applyEdits(model.text, model.edits);
            // A full rebuild would pass the comparison below without testing the incremental path,
            // so it counts as a failure.
            QVERIFY(!damage.full);
            compareWithRebuild(index, model.text);
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round << model.text;
                return;
            }
        }
    }

    void typedCharacterDamagesItsLineOnly() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        model.text = u"one\ntwo\n> thr"_s;
        index.rebuild(model.text);
        model.replace(9, 0, u"x"_s);
        const auto typed = index.applyEdits(model.text, model.edits);
        QCOMPARE(typed.firstLine, 2);
        QCOMPARE(typed.removedLines, 1);
        QCOMPARE(typed.insertedLines, 1);

        model.edits.clear();
        model.replace(model.text.size(), 0, u"\nout\n> "_s);
        const auto output = index.applyEdits(model.text, model.edits);
        QCOMPARE(output.firstLine, 2);
        QCOMPARE(output.removedLines, 1);
        QCOMPARE(output.insertedLines, 3);
    }

    void widestLineFollowsEdits() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        JournaledText model;
        // The row of W fills positions 6 to 205 and its line feed is at 206. Removing 201
        // characters from 6 takes both, which leaves "short" and "mid line".
        model.text = u"short\n"_s + QString(200, u'W') + u"\nmid line"_s;
        index.rebuild(model.text);
        const qreal wide = index.maxLineWidth();
        QVERIFY(wide > index.lineWidth(0));
        // Deleting the widest line shrinks the content.
        model.replace(6, 201, QString());
        index.applyEdits(model.text, model.edits);
        // The maximum has to be found again among the lines that remain; one that only ever grew
        // would keep the old width.
        QCOMPARE(index.maxLineWidth(), index.lineWidth(1));
        QVERIFY(index.maxLineWidth() < wide);
    }

    // Chinese characters are wider than the monospaced advance.
    void chineseLinesAreMeasured() {
        TerminalLineIndex index(TerminalStyles::baseFont());
        const QString text = u"航班查询航班查询\nABCDEFGH\n> 张三 LI/SI（成人）「确认」\n"
                             u"Café — naïve ½\n\u0645\u0631\u062D\u0628\u0627 e\u0301"_s;
        index.rebuild(text);
        // Both lines have eight characters, so a width taken from the character count alone would
        // make them equal.
        QVERIFY(index.lineWidth(0) > index.lineWidth(1) * 1.5);
        for (qsizetype line = 0; line < index.lineCount(); ++line) {
            // The stored width must match what the text layout measures, also for the Arabic line,
            // whose letters join and whose last "e" carries a combining accent.
            QCOMPARE(index.lineWidth(line), index.layout(text, line).lineAt(0).naturalTextWidth());
        }
    }

    // The old text has 5 characters and the new one 8. The second row would give 5 + 2 = 7, which
    // is not 8; the other two hold positions outside the old text.
    void inconsistentJournalRebuilds_data() {
        QTest::addColumn<QList<Edit>>("edits");
        QTest::newRow("beyond the end") << QList<Edit>{{50, 1, 0}};
        QTest::newRow("lengths disagree") << QList<Edit>{{0, 0, 2}};
        QTest::newRow("negative") << QList<Edit>{{-1, 0, 0}};
    }

    void inconsistentJournalRebuilds() {
        QFETCH(QList<Edit>, edits);
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(u"ab\ncd"_s);
        const QString text = u"ab\ncd\nef"_s;
        const auto damage = index.applyEdits(text, edits);
        // A journal that does not fit must lead to a full rebuild from the given text, and the
        // index has to be right afterwards.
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

// Measuring fonts needs the GUI application that QTEST_MAIN creates before the tests run.
QTEST_MAIN(TestTerminalLineIndex)
#include "tst_terminal_line_index.moc"
