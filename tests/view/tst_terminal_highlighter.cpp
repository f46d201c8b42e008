/*
 * Tests how a terminal line is split into styled runs and which format each style gets.
 * TerminalScreenState returns runs that carry their own text and link, while terminal_highlighter
 * returns spans with offsets into the line. Fixed tables cover the rules and their order. Other
 * tests check the quicker paths for long lines, a range in sight and marks updated after an edit,
 * against a full pass over the same line. Random lines check that no character is lost, and the
 * last test pins fonts, colours and cursors.
 */
#include <QRandomGenerator>
#include <QTest>

#include "screens/terminal/terminal_screen_state.h"
#include "view/terminal_highlighter.h"

using namespace Qt::Literals::StringLiterals;
using Style = TerminalRunStyle;
using Runs = QList<StyledRun>;

namespace {

// Leaves the address empty, as only link runs carry one.
StyledRun run(const QString& text, Style style = Style::Base) {
    return {text, style, {}};
}
StyledRun link(const QString& text, const QString& url) {
    return {text, Style::Link, url};
}

// Makes a failure message out of runs. The style is printed as its enum number.
QString describe(const Runs& runs) {
    QStringList parts;
    for (const auto& r : runs) {
        parts << u"[%1|%2|%3]"_s.arg(r.text).arg(int(r.style)).arg(r.url);
    }
    return parts.join(u' ');
}

QString joined(const Runs& runs) {
    QString text;
    for (const auto& r : runs) {
        text += r.text;
    }
    return text;
}

} // namespace

class TestTerminalHighlighter : public QObject {
    Q_OBJECT

private slots:
    void highlightLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Runs>("expected");

        // An empty line still gives one empty run, never an empty list.
        QTest::newRow("empty line") << QString() << Runs{run({})};
        QTest::newRow("plain output") << u"PEK SHA 0800"_s << Runs{run(u"PEK SHA 0800"_s)};
        // The whole line takes the prompt style, command included.
        QTest::newRow("prompt with command")
            << u"> AVPEKSHA/12MAR"_s << Runs{run(u"> AVPEKSHA/12MAR"_s, Style::Prompt)};
        QTest::newRow("bare prompt") << u">"_s << Runs{run(u">"_s, Style::Prompt)};
        QTest::newRow("prompt with link: links come first")
            << u"> see https://example.com/x"_s
            << Runs{run(u"> see "_s), link(u"https://example.com/x"_s, u"https://example.com/x"_s)};
        QTest::newRow("error") << u"ERROR: Command failed: timeout"_s
                               << Runs{run(u"ERROR: Command failed: timeout"_s, Style::Error)};
        // ERROR counts only at the very start of the line and, as the next row shows, only in
        // capitals.
        QTest::newRow("error with leading blank") << u" ERROR: x"_s << Runs{run(u" ERROR: x"_s)};
        QTest::newRow("error in small letters") << u"error: x"_s << Runs{run(u"error: x"_s)};
        // No colon is needed after ERROR. The error rule comes before the flight rule, so FA isn't
        // coloured.
        QTest::newRow("error before flight codes")
            << u"ERROR DS# FA"_s << Runs{run(u"ERROR DS# FA"_s, Style::Error)};
        QTest::newRow("prompt with DS# is not a flight line")
            << u"> DS# FA B9"_s << Runs{run(u"> DS# FA B9"_s, Style::Prompt)};
        // A code is one capital letter followed by a digit or by A. Y0 matches but keeps the base
        // style, in a run of its own. DS, F10 and a1 don't match, so they stay joined with the
        // blanks around them in one run.
        QTest::newRow("flight line codes")
            << u"DS# CA1501 Y0 FA B9 DS F10 a1"_s
            << Runs{run(u"DS# CA1501 "_s), run(u"Y0"_s),
                    run(u" "_s),           run(u"FA"_s, Style::HighlightedCode),
                    run(u" "_s),           run(u"B9"_s, Style::HighlightedCode),
                    run(u" DS F10 a1"_s)};
        QTest::newRow("DS! marks a flight line too")
            << u"1 MU5101 DS! J9 Y0"_s
            << Runs{run(u"1 MU5101 DS! "_s), run(u"J9"_s, Style::HighlightedCode), run(u" "_s),
                    run(u"Y0"_s)};
        // Chinese characters aren't word characters for this rule, so F1 is found with no blank on
        // either side.
        QTest::newRow("Chinese characters bound a code")
            << u"DS!舱位F1可用"_s
            << Runs{run(u"DS!舱位"_s), run(u"F1"_s, Style::HighlightedCode), run(u"可用"_s)};
        // A1 touches an underscore both times, so neither place has a word boundary and the line
        // stays one run.
        QTest::newRow("underscore is a word character")
            << u"DS# _A1 A1_"_s << Runs{run(u"DS# _A1 A1_"_s)};
        // The mark only has to be somewhere in the line: CA before it is coloured just like YA
        // after it.
        QTest::newRow("code at both ends")
            << u"CA DS# YA"_s
            << Runs{run(u"CA"_s, Style::HighlightedCode), run(u" DS# "_s),
                    run(u"YA"_s, Style::HighlightedCode)};
        QTest::newRow("codes without DS marker stay plain") << u"FA B9"_s << Runs{run(u"FA B9"_s)};
        // The closing bracket has no opening one inside the address, so it stays outside the link.
        QTest::newRow("bare link before )")
            << u"(see https://a.com/x) ok"_s
            << Runs{run(u"(see "_s), link(u"https://a.com/x"_s, u"https://a.com/x"_s),
                    run(u") ok"_s)};
        // Punctuation at the end belongs to the sentence. Inside an address it is kept, as the row
        // with x.html?q=1,2;b shows.
        QTest::newRow("bare link ends before a trailing dot")
            << u"Go to http://a.com/x."_s
            << Runs{run(u"Go to "_s), link(u"http://a.com/x"_s, u"http://a.com/x"_s), run(u"."_s)};
        QTest::newRow("two bare links, comma between")
            << u"http://a.com, https://b.com"_s
            << Runs{link(u"http://a.com"_s, u"http://a.com"_s), run(u", "_s),
                    link(u"https://b.com"_s, u"https://b.com"_s)};
        QTest::newRow("bare link ends before a run of punctuation")
            << u"see https://a.com/x?!"_s
            << Runs{run(u"see "_s), link(u"https://a.com/x"_s, u"https://a.com/x"_s), run(u"?!"_s)};
        QTest::newRow("bare link keeps inner dots and query")
            << u"https://a.com/x.html?q=1,2;b"_s
            << Runs{link(u"https://a.com/x.html?q=1,2;b"_s, u"https://a.com/x.html?q=1,2;b"_s)};
        // A full-width mark ends the address at once, even with more text directly behind it.
        QTest::newRow("bare link ends before full-width full stop")
            << u"详见https://a.com/x。下一步"_s
            << Runs{run(u"详见"_s), link(u"https://a.com/x"_s, u"https://a.com/x"_s),
                    run(u"。下一步"_s)};
        QTest::newRow("bare link ends before full-width comma and enumeration comma")
            << u"https://a.com，https://b.com、"_s
            << Runs{link(u"https://a.com"_s, u"https://a.com"_s), run(u"，"_s),
                    link(u"https://b.com"_s, u"https://b.com"_s), run(u"、"_s)};
        // The bracket opened inside the address is also closed there, so it stays; only the dot is
        // cut off.
        QTest::newRow("bare link keeps balanced brackets")
            << u"wiki https://w.org/A_(b)."_s
            << Runs{run(u"wiki "_s), link(u"https://w.org/A_(b)"_s, u"https://w.org/A_(b)"_s),
                    run(u"."_s)};
        QTest::newRow("bare link ends before unbalanced full-width bracket")
            << u"（见https://a.com/x）"_s
            << Runs{run(u"（见"_s), link(u"https://a.com/x"_s, u"https://a.com/x"_s), run(u"）"_s)};
        // Full-width brackets end the link even as a balanced pair, unlike the plain brackets of
        // A_(b).
        QTest::newRow("full-width brackets never belong to a link")
            << u"https://a.com/x（见下）"_s
            << Runs{link(u"https://a.com/x"_s, u"https://a.com/x"_s), run(u"（见下）"_s)};
        QTest::newRow("bare link ends before unbalanced square bracket")
            << u"[https://a.com/x]"_s
            << Runs{run(u"["_s), link(u"https://a.com/x"_s, u"https://a.com/x"_s), run(u"]"_s)};
        // After the stray bracket the search goes on within the same word, so the second address
        // isn't lost.
        QTest::newRow("link after a stray bracket in one word")
            << u"http://a)http://b"_s
            << Runs{link(u"http://a"_s, u"http://a"_s), run(u")"_s),
                    link(u"http://b"_s, u"http://b"_s)};
        // Nothing is left of the first address once the bracket is cut off. It stays plain text,
        // and the search must still go on to the next scheme.
        QTest::newRow("link after an empty address in one word")
            << u"https://)https://b.cn"_s
            << Runs{run(u"https://)"_s), link(u"https://b.cn"_s, u"https://b.cn"_s)};
        QTest::newRow("link after an empty address ended by a full-width mark")
            << u"见 http://，https://b.cn/x"_s
            << Runs{run(u"见 http://，"_s), link(u"https://b.cn/x"_s, u"https://b.cn/x"_s)};
        // The dot is cut off as punctuation, which leaves a bare scheme and so no link.
        QTest::newRow("scheme and punctuation only is no link")
            << u"say https://. now"_s << Runs{run(u"say https://. now"_s)};
        QTest::newRow("ideographic space ends a link")
            << u"见 https://a.com/x\u3000下一步"_s
            << Runs{run(u"见 "_s), link(u"https://a.com/x"_s, u"https://a.com/x"_s),
                    run(u"\u3000下一步"_s)};
        // A link takes the line away from the error rule, just as it does on a prompt line: the
        // text before it has the base style.
        QTest::newRow("error line with a link")
            << u"ERROR: see http://h/x"_s
            << Runs{run(u"ERROR: see "_s), link(u"http://h/x"_s, u"http://h/x"_s)};
        QTest::newRow("scheme alone is no link")
            << u"say https:// now"_s << Runs{run(u"say https:// now"_s)};
        QTest::newRow("markdown link") << u"详情 [官网](https://example.com/a) and https://b.com"_s
                                       << Runs{run(u"详情 "_s), run(u"["_s, Style::LinkFrame),
                                               link(u"官网"_s, u"https://example.com/a"_s),
                                               run(u"](https://example.com/a)"_s, Style::LinkFrame),
                                               run(u" and https://b.com"_s)};
        // Each markdown link makes three runs: the opening bracket, the label as the link, and the
        // rest with the address. The frame runs keep the characters, so the runs still join to the
        // line.
        QTest::newRow("two markdown links") << u"[a](http://x)[b](https://y)"_s
                                            << Runs{run(u"["_s, Style::LinkFrame),
                                                    link(u"a"_s, u"http://x"_s),
                                                    run(u"](http://x)"_s, Style::LinkFrame),
                                                    run(u"["_s, Style::LinkFrame),
                                                    link(u"b"_s, u"https://y"_s),
                                                    run(u"](https://y)"_s, Style::LinkFrame)};
        QTest::newRow("markdown link on a prompt line")
            << u"> [doc](http://d)"_s
            << Runs{run(u"> "_s), run(u"["_s, Style::LinkFrame), link(u"doc"_s, u"http://d"_s),
                    run(u"](http://d)"_s, Style::LinkFrame)};
        // "](http" is enough to pick the markdown rule. It finds no complete link, and the line
        // isn't handed on to the bare address rule.
        QTest::newRow("incomplete markdown link, bare address not a link")
            << u"see ](http://x.com now"_s << Runs{run(u"see ](http://x.com now"_s)};
        // The label is empty, so there is no link, but the markdown rule has already claimed the
        // line and the prompt style isn't applied.
        QTest::newRow("incomplete markdown on a prompt line stays green")
            << u"> [](http://x)"_s << Runs{run(u"> [](http://x)"_s)};
    }

    void highlightLine() {
        QFETCH(QString, line);
        QFETCH(Runs, expected);
        const Runs runs = TerminalScreenState::highlightLine(line);
        // The message prints both lists, since a plain comparison of run lists would only say that
        // they differ.
        QVERIFY2(runs == expected, qPrintable(describe(runs) + u"  !=  "_s + describe(expected)));
    }

    // Each rule on its own, as the view's link taps and tests of one rule use it.
    void singleRules() {
        // Called directly, a rule skips the choice that highlightLine() makes between rules.
        QCOMPARE(TerminalScreenState::highlightBareUrls(u"x http://a) y"_s),
                 (Runs{run(u"x "_s), link(u"http://a"_s, u"http://a"_s), run(u") y"_s)}));
        QCOMPARE(TerminalScreenState::highlightBareUrls(u"nothing"_s), Runs{run(u"nothing"_s)});
        // For empty text the single rule gives no runs at all, while highlightLine() gives one
        // empty run.
        QVERIFY(TerminalScreenState::highlightMarkdownLinkLine(QString()).isEmpty());
        // There is no DS# here: this function takes it for granted that the line is a flight line,
        // and the caller has to check that.
        QCOMPARE(TerminalScreenState::highlightFlightLine(u"Y0 FA"_s),
                 (Runs{run(u"Y0"_s), run(u" "_s), run(u"FA"_s, Style::HighlightedCode)}));
    }

    void runsNearARangeAreTheLinesRuns_data() {
        QTest::addColumn<QString>("line");
        // The piece has 20 characters, so the line has 40000. Each line in this table must be
        // longer than 22050 characters, the end of the middle range tested below.
        const QString flights = QString(u"CA1501 DS# FA Y0 B9 "_s).repeated(2000);
        QTest::newRow("flight codes") << flights;
        QTest::newRow("bare links")
            << QString(u"see https://a.example.com/x?q=1 and "_s).repeated(1500);
        QTest::newRow("markdown links")
            << QString(u"[手册](https://docs.example.com/m) "_s).repeated(1500);
        // Prompt and error lines take one style from end to end, so a piece from the middle must
        // still learn how the line begins.
        QTest::newRow("prompt") << u"> "_s + flights;
        QTest::newRow("error") << u"ERROR: "_s + flights;
        // The only link stands at the very end, yet it decides the rule for the whole line: the
        // flight codes in the first 2048 characters must stay uncoloured.
        QTest::newRow("rule found far from the range") << flights + u" http://x.cn"_s;
    }

    // A long line's piece in sight gets the runs the whole line would give it.
    void runsNearARangeAreTheLinesRuns() {
        QFETCH(QString, line);
        // The full pass over the line is the reference that each range is measured against.
        const RunSpans whole = terminal_highlighter::highlightLineSpans(line);
        // The ranges take the start, the middle and the last 100 characters. Their ends may fall
        // inside a run: in the line of bare links, position 20000 lies within the address that
        // runs from 19984 to 20011.
        for (const auto& [from, to] : {std::pair<qsizetype, qsizetype>{0, 2048},
                                       {20000, 22050},
                                       {line.size() - 100, line.size()}}) {
            RunSpans expected;
            for (RunSpan span : whole) {
                // Clips a copy of the span to the range; its other fields stay as they are. The
                // address from 19984 to 20011 becomes a span at 20000 with length 11.
                const qsizetype start = std::max<qsizetype>(span.start, from);
                const qsizetype end = std::min<qsizetype>(span.start + span.length, to);
                // The end is exclusive, so a span that only touches the range has nothing left and
                // is dropped.
                if (start < end) {
                    // Spans store 32-bit offsets, hence the casts back from qsizetype.
                    span.start = qint32(start);
                    span.length = qint32(end - start);
                    expected.push_back(span);
                }
            }
            QVERIFY2(terminal_highlighter::highlightLineSpansNear(line, from, to) == expected,
                     qPrintable(u"range %1..%2"_s.arg(from).arg(to)));
        }
    }

    // The marks kept for a long line follow its edits as a fresh look at the
    // edited line finds them.
    void lineMarksFollowEdits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<qsizetype>("removed");
        QTest::addColumn<QString>("inserted");
        // 4000 characters without a single mark, so the marks in each row are just those the row
        // adds itself.
        const QString plain = QString(u"CA1501 Y0 "_s).repeated(400);
        QTest::newRow("typed mark") << plain << qsizetype(50) << qsizetype(0) << u"DS#"_s;
        // The position is the end of the text. The new mark is half old text and half typed, so
        // looking at the inserted character alone would miss it.
        QTest::newRow("last letter of a mark")
            << plain + u"DS"_s << plain.size() + 2 << qsizetype(0) << u"!"_s;
        QTest::newRow("removal joins a mark")
            << plain + u"htXXtps://a.cn"_s << plain.size() + 2 << qsizetype(2) << QString();
        // Removes the # of the only DS#, so the mark kept from before has to go.
        QTest::newRow("only mark deleted")
            << plain + u"DS# "_s + plain << plain.size() + 2 << qsizetype(1) << QString();
        // The leading "DS# " adds 4 characters, so the # of the second mark is at plain.size() +
        // 6. The first mark must stay known after the second is gone.
        QTest::newRow("one of two marks deleted")
            << u"DS# "_s + plain + u"DS# "_s << plain.size() + 6 << qsizetype(1) << QString();
        QTest::newRow("mark overwritten")
            << u"[a](http://b) "_s + plain << qsizetype(3) << qsizetype(2) << u"(("_s;
        // The marks lie before the edit and must survive it, though the line becomes one character
        // shorter.
        QTest::newRow("edit far from the marks")
            << u"https://a.cn DS! "_s + plain << qsizetype(2000) << qsizetype(3) << u"xy"_s;
    }

    void lineMarksFollowEdits() {
        QFETCH(QString, before);
        QFETCH(qsizetype, position);
        QFETCH(qsizetype, removed);
        QFETCH(QString, inserted);
        QString after = before;
        after.replace(position, removed, inserted);
        // The update gets the old marks and the text after the edit, so the replacement has to be
        // done first. Only the position and the inserted length are passed, not how much was
        // removed.
        const auto updated = terminal_highlighter::updatedLineMarks(
            terminal_highlighter::lineMarks(before), after, position, inserted.size());
        QVERIFY(updated == terminal_highlighter::lineMarks(after));
        // Equal marks aren't the whole point: the overload that takes them must also give the same
        // spans as the one that works from the line alone.
        QVERIFY(terminal_highlighter::highlightLineSpansNear(after, updated, 0, 2048) ==
                terminal_highlighter::highlightLineSpansNear(after, 0, 2048));
    }

    void buildTextSpan_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        // Empty text counts as one empty line and gives one empty run.
        QTest::newRow("empty text") << QString() << Runs{run({})};
        // The text after the last line feed is a line too, even when it is empty, so the list ends
        // with an empty run.
        QTest::newRow("trailing line feed")
            << u"> ls\n"_s
            << Runs{run(u"> ls"_s, Style::Prompt), run(u"\n"_s, Style::Separator), run({})};
        // Each line feed is a separator run of its own. Two of them make three lines, and each
        // line is styled by itself, so ERROR is found at the start of the third.
        QTest::newRow("empty lines kept")
            << u"\n\nERROR"_s
            << Runs{run({}), run(u"\n"_s, Style::Separator), run({}),
                    run(u"\n"_s, Style::Separator), run(u"ERROR"_s, Style::Error)};
    }

    void buildTextSpan() {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        const Runs runs = TerminalScreenState::buildTextSpan(text);
        QVERIFY2(runs == expected, qPrintable(describe(runs)));
    }

    // Whatever the line, the runs hold exactly its characters in order.
    void runsJoinToTheLine() {
        // The pieces are fragments that the rules look for, mixed with characters that are awkward
        // at a boundary: several kinds of blank, an emoji made of two UTF-16 units and half of
        // such a pair alone. Joined at random, they make whole, broken and nested marks.
        const QStringList pieces = {u"](http"_s,
                                    u"https://"_s,
                                    u"http://"_s,
                                    u"["_s,
                                    u"]"_s,
                                    u"("_s,
                                    u")"_s,
                                    u"DS#"_s,
                                    u"DS!"_s,
                                    u">"_s,
                                    u"ERROR"_s,
                                    u"A1"_s,
                                    u"Y0"_s,
                                    u"FA"_s,
                                    u" "_s,
                                    u"\u3000"_s,
                                    u"中文"_s,
                                    u"x"_s,
                                    u"_"_s,
                                    u"."_s,
                                    u"\t"_s,
                                    u"😀"_s,
                                    QString(QChar(0xD800)),
                                    u"\u00A0"_s,
                                    u"9"_s,
                                    u"a.com"_s};
        // The global generator gives other lines in each run of the test, so a failure has to show
        // the line or its runs to be repeatable.
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 3000; ++i) {
            QString line;
            // The upper bound is exclusive: a line has 0 to 13 pieces, and 0 covers the empty
            // line.
            const int count = random->bounded(0, 14);
            for (int k = 0; k < count; ++k) {
                // The zero is written as qsizetype so that both arguments have the type of
                // pieces.size() and one overload fits.
                line += pieces[random->bounded(qsizetype(0), pieces.size())];
            }
            const Runs runs = TerminalScreenState::highlightLine(line);
            QVERIFY2(!runs.isEmpty(), qPrintable(line));
            QCOMPARE(joined(runs), line);
            for (const auto& r : runs) {
                // An empty run is allowed only as the sole run, which is the case of an empty
                // line.
                QVERIFY2(!r.text.isEmpty() || runs.size() == 1, qPrintable(describe(runs)));
                // The link test of a run and its style must agree, so that a link frame is never
                // taken for a link.
                QCOMPARE(r.isLink(), r.style == Style::Link);
            }
            // No piece holds a line feed, so this text has exactly two lines. The separator run
            // has to bring back the character between them.
            const QString text = line + u'\n' + line;
            QCOMPARE(joined(TerminalScreenState::buildTextSpan(text)), text);
        }
    }

    void stylesTable() {
        const QFont font = TerminalStyles::baseFont();
        // The order of families matters here: the first is the one wanted, and the later ones
        // supply glyphs it lacks, such as Chinese characters.
        QCOMPARE(font.families().value(0), u"JetBrainsMono"_s);
        QVERIFY(font.families().contains(u"WenQuanYi Micro Hei"_s));
        QCOMPARE(font.pixelSize(), 13);
        // One and a half times the pixel size of 13.
        QCOMPARE(TerminalStyles::lineHeight, 19.5);

        // rgba() gives alpha, red, green and blue, two hex digits each, so the leading FF means
        // fully opaque.
        QCOMPARE(TerminalStyles::format(Style::Base).foreground().color().rgba(), 0xFF00FF00u);
        QCOMPARE(TerminalStyles::format(Style::Prompt).foreground().color().rgba(), 0xFF00BCD4u);
        QCOMPARE(TerminalStyles::format(Style::Error).foreground().color().rgba(), 0xFFF44336u);
        const QTextCharFormat code = TerminalStyles::format(Style::HighlightedCode);
        QCOMPARE(code.foreground().color().rgba(), 0xFFFFEB3Bu);
        // The background is mostly see-through: an alpha of 0x4D is 77 of 255, about 30 percent.
        QCOMPARE(code.background().color().rgba(), 0x4DF44336u);
        QCOMPARE(code.fontWeight(), int(QFont::Bold));
        const QTextCharFormat linkFormat = TerminalStyles::format(Style::Link);
        QCOMPARE(linkFormat.foreground().color().rgba(), 0xFF66CCFFu);
        QVERIFY(linkFormat.fontUnderline());
        // The underline has a colour property of its own, so it is checked apart from the text
        // colour.
        QCOMPARE(linkFormat.underlineColor().rgba(), 0xFF66CCFFu);
        QCOMPARE(TerminalStyles::format(Style::LinkFrame).foreground().color().rgba(), 0xFF757575u);
        QVERIFY(!TerminalStyles::format(Style::Base).fontUnderline());
        // Asks for the property itself, because background() returns a default brush when none is
        // set and wouldn't show the difference.
        QVERIFY(!TerminalStyles::format(Style::Base).hasProperty(QTextFormat::BackgroundBrush));

        // The pointer follows the run: a hand over links and an arrow over plain text.
        QCOMPARE(link(u"x"_s, u"http://x"_s).pointerShape(), Qt::PointingHandCursor);
        QCOMPARE(run(u"x"_s).pointerShape(), Qt::ArrowCursor);
    }
};

// baseFont() returns a QFont, which needs a GUI application, so the GUILESS variant wouldn't do
// here.
QTEST_MAIN(TestTerminalHighlighter)
#include "tst_terminal_highlighter.moc"
