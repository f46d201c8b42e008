/*
 * Paints a text through the line index and the painter, draws the same text a second, slower way
 * with fresh layouts, and requires the two images to agree in each pixel. Both sides take the same
 * frame, so clip, origin and selection cannot differ between them. One test paints a newly built
 * index over many kinds of text; the other paints, changes the font or the text, and paints the
 * same index again, so that layouts kept from the first pass are put to the test.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"
#include "view/terminal_painter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kImage{720, 200};
constexpr QPointF kOrigin{12, 12};

// A text with the edits that made it, as the session model journals them.
struct JournaledText {
    QString text;
    QList<TerminalBuffer::Edit> edits;

    // The position counts in the text as it stands just before this edit, so the order of the
    // journal matters. The journal takes the removed length as given, while QString cuts it off at
    // the end of the text, so callers must keep the range inside the text.
    void replace(qsizetype position, qsizetype removed, const QString& inserted) {
        text.replace(position, removed, inserted);
        edits.append({position, removed, inserted.size()});
    }
};

// Magenta stands out where nothing was painted: the reference covers the whole image with the
// background, so a spot the painter leaves out shows up as a difference.
QImage blank() {
    QImage image(kImage, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    return image;
}

// The text clip runs from x 12 to x 708, leaving a 12 pixel margin on both sides, and its left
// edge is where the text origin starts. The selection is a half-open range of offsets into the
// whole text, not into a line.
TerminalPainter::Frame frameFor(std::optional<std::pair<qsizetype, qsizetype>> selection) {
    TerminalPainter::Frame frame;
    frame.exposed = QRect(QPoint(0, 0), kImage);
    frame.textClip = QRectF(12, 0, kImage.width() - 24, kImage.height());
    frame.textOrigin = kOrigin;
    frame.selection = selection;
    return frame;
}

QImage painted(TerminalLineIndex& index, QStringView text,
               std::optional<std::pair<qsizetype, qsizetype>> selection = std::nullopt) {
    QImage image = blank();
    QPainter painter(&image);
    TerminalPainter::paint(painter, index, text, frameFor(selection));
    return image;
}

// Every line laid out on its own with a format for each of its runs, drawn
// with the painter's default pen: how the screen drew its text before it
// kept any layout.
QImage reference(QStringView text, int fontPixels,
                 std::optional<std::pair<qsizetype, qsizetype>> selection = std::nullopt) {
    const QFont font = TerminalStyles::baseFont(fontPixels);
    TerminalLineIndex measures(font); // the baseline and row height only
    QImage image = blank();
    QPainter painter(&image);
    const TerminalPainter::Frame frame = frameFor(selection);
    // The fill must come before the clip is set, or the margins would stay magenta.
    painter.fillRect(frame.exposed, QColor::fromRgba(TerminalStyles::background));
    painter.setClipRect(frame.textClip);
    QTextCharFormat selected;
    selected.setBackground(QColor::fromRgba(TerminalStyles::selection));
    qsizetype start = 0;
    for (qsizetype row = 0;; ++row) {
        // Without a further line feed the line runs to the end of the text. A text ending in a
        // line feed therefore gets an empty last row, and an empty text gets one row.
        const qsizetype end =
            text.indexOf(u'\n', start) < 0 ? text.size() : text.indexOf(u'\n', start);
        const QStringView line = text.mid(start, end - start);
        // The override character in front keeps the stored order from left to right. It takes up
        // one code unit, so formats and selections below are shifted by 1 against the line's own
        // offsets.
        QTextLayout layout(u"\u202D"_s + TerminalLineIndex::shownText(line), font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const RunSpan& span : terminal_highlighter::highlightLineSpans(line)) {
            if (span.length > 0)
                formats.append({span.start + 1, span.length, TerminalStyles::format(span.style)});
        }
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setLineWidth(1.0e6);
        // Fallback fonts can give a line another ascent. Subtracting it puts the baseline at the
        // same height in each row, whatever characters the row holds.
        textLine.setPosition(QPointF(0, measures.baseline() - textLine.ascent()));
        layout.endLayout();
        QList<QTextLayout::FormatRange> selections;
        if (selection) {
            // Cuts the selection down to this line. For "ab\ncd" with selection 1 to 4, the first
            // row gets offset 1, length 1 (the b), at layout position 2; the second row starts at
            // 3 and gets offset 0, length 1 (the c), at position 1.
            const qsizetype from = std::max(selection->first, start);
            const qsizetype to = std::min(selection->second, end);
            if (from < to)
                selections.append({int(from - start) + 1, int(to - from), selected});
        }
        const QPointF at = kOrigin + QPointF(0, qreal(row) * measures.lineHeight());
        layout.draw(&painter, at, selections, frame.textClip);
        // A selected line feed has no glyph, so it is shown as a block after the text. In "ab\ncd"
        // with selection 1 to 4 the feed at 2 is inside the range and gets one; the last line has
        // no feed and never does.
        if (selection && selection->first <= end && end < selection->second && end < text.size()) {
            painter.fillRect(
                QRectF(at + QPointF(textLine.naturalTextWidth(), 0),
                       QSizeF(measures.metrics().lineFeedWidth(), measures.lineHeight())),
                QColor::fromRgba(TerminalStyles::selection));
        }
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return image;
}

// Returns an empty string when the images agree. Both must have the same size, since the loops run
// over the first one's.
QString firstDifference(const QImage& actual, const QImage& expected) {
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                return u"pixel (%1, %2): %3 against %4"_s.arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
            }
        }
    }
    return {};
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: a mismatch
// thus ends the test itself.
#define COMPARE_PIXELS(actual, expected)                                                           \
    do {                                                                                           \
        const QString difference = firstDifference(actual, expected);                              \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                    \
    } while (false)

} // namespace

class TestTerminalPainter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // QFontInfo tells the family really matched, not the one asked for. If the font is still
        // not found after loading the file, the check below fails and Qt Test skips the test
        // slots.
        if (!QFontInfo(TerminalStyles::baseFont()).family().contains(u"JetBrains"_s)) {
            QFontDatabase::addApplicationFont(
                u"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf"_s);
        }
        QVERIFY(QFontInfo(TerminalStyles::baseFont()).family().contains(u"JetBrains"_s));
    }

    // Lines of one plain colour are drawn by the pen, the others by their
    // runs' formats; the pixels are those of a layout with a format per run.
    void linesDrawAsWithAFormatPerRun_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<bool>("selected");
        const QList<std::pair<const char*, QString>> texts{
            {"prompt", u"> AVPEKSHA/12MAR"_s},
            {"error", u"ERROR: Command failed: SEGMENT NOT FOUND"_s},
            {"base", u" 12MAR(TUE) PEKSHA VIA -> == != www"_s},
            {"flight codes", u"1- CA1501  DS# FA A9 YA B9 M0 H0  PEKSHA 0800 1015"_s},
            {"links",
             u"Help: https://help.example.com/av and [手册](https://docs.example.com/m)"_s},
            {"wide and combined", u"**  经停 南京 NKG e\u0301 a\u0308 \U0001F600 ｆｕｌｌ"_s},
            {"controls", u"a\u0001b\u007Fc\u0085d\u202Ee"_s},
            {"several lines", u"> RT HK2ABC\n 1.张三 2.LI/SI MR HK2ABC\n\nERROR x\n> "_s},
        };
        for (const auto& [name, text] : texts) {
            for (const int pixels : {13, 21}) {
                for (const bool selected : {false, true}) {
                    QTest::addRow("%s, %d px%s", name, pixels, selected ? ", selected" : "")
                        << text << pixels << selected;
                }
            }
        }
    }
    void linesDrawAsWithAFormatPerRun() {
        QFETCH(QString, text);
        QFETCH(int, fontPixels);
        QFETCH(bool, selected);
        // Starts at 2 and leaves out the last three code units, so line ends fall inside it in the
        // text of several lines. The 16 units of "> AVPEKSHA/12MAR" give 2 to 13. The lower bound
        // of 3 keeps the range from being empty.
        const auto selection = selected ? std::optional(std::pair<qsizetype, qsizetype>{
                                              2, std::max<qsizetype>(3, text.size() - 3)})
                                        : std::nullopt;
        TerminalLineIndex index(TerminalStyles::baseFont(fontPixels));
        index.rebuild(text);
        COMPARE_PIXELS(painted(index, text, selection), reference(text, fontPixels, selection));
    }

    // A kept layout and its pen follow every change of the line: an edit
    // that changes its colour, an edit in its middle, a new font size.
    void keptLayoutsFollowTheirLine_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("fontPixels");
        // Offsets in this text: the second line starts at 9, its "DS#" at 18, the third line at
        // 28, and 32 is the end. Changing the text moves the positions used in the rows below.
        const QString lines = u"ROR: bad\n CA1501  DS# FA A9\n> RT"_s;
        QTest::newRow("a plain line turns red") << lines << 0 << 0 << u"ER"_s << 13;
        QTest::newRow("a red line turns plain")
            << u"ERROR: bad\n> RT"_s << 0 << 2 << QString() << 13;
        QTest::newRow("prompt typed in front") << lines << 0 << 0 << u"> "_s << 13;
        QTest::newRow("typed in the middle") << lines << 5 << 0 << u"xyz"_s << 13;
        QTest::newRow("codes appear") << lines << 32 << 0 << u"\nDS# YA B9"_s << 13;
        QTest::newRow("codes go") << lines << 18 << 3 << QString() << 13;
        QTest::newRow("a wide character typed") << lines << 32 << 0 << u"张"_s << 13;
        QTest::newRow("a mark combines") << lines << 32 << 0 << u"\u0301"_s << 13;
        QTest::newRow("a larger font") << lines << 0 << 0 << QString() << 24;
        QTest::newRow("a smaller font, then an edit") << lines << 3 << 1 << u"Q"_s << 9;
    }
    void keptLayoutsFollowTheirLine() {
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, fontPixels);
        JournaledText model{before, {}};
        TerminalLineIndex index(TerminalStyles::baseFont());
        index.rebuild(model.text);
        // This first painting also fills the index with layouts of the old text; without it the
        // last comparison would find nothing kept to go stale.
        COMPARE_PIXELS(painted(index, model.text), reference(model.text, 13));
        // The font changes while the index and the text still agree, so this has to stay ahead of
        // the edit.
        if (fontPixels != TerminalMetrics::defaultFontPixels)
            index.setFont(TerminalStyles::baseFont(fontPixels), model.text);
        model.replace(position, removed, inserted);
        index.applyEdits(model.text, model.edits);
        COMPARE_PIXELS(painted(index, model.text), reference(model.text, fontPixels));
    }
};

QTEST_MAIN(TestTerminalPainter)
#include "tst_terminal_painter.moc"
