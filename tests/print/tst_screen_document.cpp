// The printed pages of screen text, read back from a real PDF with pdftotext
// (poppler-utils): header, text, wrapping, "page n of m", and the print-safe
// look of the highlighter's runs.

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "print/screen_document.h"

using namespace Qt::StringLiterals;

namespace {

// A fixed moment makes the header text predictable. The hour 9 and the second 7 also show that the
// header pads to two digits: 09:41:07.
const QDateTime kPrintedAt(QDate(2026, 12, 16), QTime(9, 41, 7));

ScreenDocument::Header header() {
    return {u"agent7"_s, u"S42"_s, kPrintedAt};
}

// A line of `length` characters: words of five ("W001 ") or one unbroken run.
QString longLine(qsizetype length, bool words) {
    // A word takes five characters with its blank, so length 200 gives W001 to W040. The final
    // left() cuts what the last word adds when the length is not a multiple of five.
    QString line;
    for (int i = 1; line.size() < length; ++i)
        line += words ? u"W%1 "_s.arg(i, 3, 10, QLatin1Char('0')) : QString::number(i % 10);
    return line.left(length);
}

// error is empty on success; otherwise it holds the reason and text stays empty, so callers check
// it first.
struct PdfText {
    QString text; // pages separated by form feeds
    QString error;
};

// Prints `document` to a PDF and reads it back.
PdfText printAndRead(const ScreenDocument& document, const QString& folder, int* pages = nullptr) {
    const QString pdf = folder + u"/screen.pdf"_s;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // print has to come before the tool runs, since it writes the file that pdftotext reads. Its
    // return value is the number of pages.
    const int count = document.print(&printer);
    if (pages)
        *pages = count;
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    // Without the tool, the caller's check of error fails the test rather than skipping it.
    if (tool.isEmpty())
        return {{}, u"pdftotext is not installed (scripts/setup installs poppler-utils)"_s};
    QProcess process;
    process.start(tool, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    // Waits at most 30 seconds; a tool that cannot start or runs longer ends up in this branch as
    // well.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {{}, u"pdftotext failed: "_s + QString::fromUtf8(process.readAllStandardError())};
    return {QString::fromUtf8(process.readAllStandardOutput()), {}};
}

// The page's lines without blanks at their ends, blank lines dropped.
QStringList lines(const QString& text) {
    QStringList result;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // A form feed is white space too, so one in front of a page's first line is removed here.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

} // namespace

class TestScreenDocument : public QObject {
    Q_OBJECT

private slots:
    void pdfHasHeaderTextAndPageNumbers() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList screen{u"Connected to 10.0.0.5:9000"_s, u"Session: S42"_s, u"> AV PEKSHA"_s};
        for (int i = 1; i <= 150; ++i)
            screen.append(u"LINE %1 CA1501 PEKSHA"_s.arg(i, 3, 10, QLatin1Char('0')));
        screen.append(u"> "_s);
        const ScreenDocument document(screen.join(QLatin1Char('\n')), header());
        int count = 0;
        const PdfText pdf = printAndRead(document, folder.path(), &count);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));

        // Pages are separated by form feeds; the last one ends with one too.
        const QStringList pages = pdf.text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(count >= 2, "150 lines at 9 pt take more than one A4 page");
        // SkipEmptyParts drops the empty piece after the last form feed, so the pages in the PDF
        // can be compared with the count that print returned.
        QCOMPARE(pages.size(), count);
        for (int page = 1; page <= count; ++page) {
            const QString text = pages.at(page - 1);
            QVERIFY2(text.contains(u"账户：agent7"_s), qPrintable(text.left(200)));
            QVERIFY(text.contains(u"会话：S42"_s));
            QVERIFY(text.contains(u"打印时间：2026-12-16 09:41:07"_s));
            QVERIFY2(text.contains(u"第 %1 页，共 %2 页"_s.arg(page).arg(count)),
                     qPrintable(text.right(200)));
        }
        // Every line once, in order, across the pages.
        QStringList body;
        for (const QString& line : lines(pdf.text)) {
            if (line.startsWith(u"LINE "_s))
                body.append(line);
        }
        QCOMPARE(body.size(), 150);
        QCOMPARE(body.first(), u"LINE 001 CA1501 PEKSHA"_s);
        QCOMPARE(body.last(), u"LINE 150 CA1501 PEKSHA"_s);
        QVERIFY(pages.first().contains(u"> AV PEKSHA"_s));
    }

    void longLineWrapsWithoutLoss_data() {
        QTest::addColumn<bool>("words");
        QTest::newRow("words") << true;
        QTest::newRow("one unbroken run") << false;
    }

    void longLineWrapsWithoutLoss() {
        QFETCH(bool, words);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString line = longLine(200, words);
        QCOMPARE(line.size(), 200);
        // The command above and the prompt below serve as markers for finding the long line's rows
        // in the page text.
        const ScreenDocument document(u"> DA\n"_s + line + u"\n> "_s, header());
        const PdfText pdf = printAndRead(document, folder.path());
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));

        // The rows between the command and the last prompt are the line's pieces.
        const QStringList rows = lines(pdf.text);
        // indexOf gives -1 when the command is not found, which becomes 0 here and fails the next
        // check.
        const qsizetype first = rows.indexOf(u"> DA"_s) + 1;
        QVERIFY(first > 0);
        QStringList pieces;
        // The prompt "> " has lost its blank in lines(), so the loop stops at ">".
        for (qsizetype i = first; i < rows.size() && rows.at(i) != u">"_s; ++i)
            pieces.append(rows.at(i));
        QVERIFY2(pieces.size() >= 2, qPrintable(pieces.join(u" | "_s)));
        for (const QString& piece : std::as_const(pieces))
            QVERIFY2(piece.size() < 200, qPrintable(piece));
        // Nothing cut: joined again (blanks at the breaks aside) they are the line.
        const auto squeeze = [](QString text) { return text.remove(QLatin1Char(' ')); };
        // Of the 200 characters in the words row, 40 are blanks; the other 160 must be there in
        // the same order.
        QCOMPARE(squeeze(pieces.join(QString())), squeeze(line));
    }

    void selectionPrintsItsRangeColouredAsTheWholeLine() {
        // The selection starts inside a flight line, behind its "DS#" marker.
        const QString text = u"> AV PEKSHA\nDS# CA1501 Y0 FA B9\nsee https://a.example/x now\n> "_s;
        // The range runs from offset 16 to 55, end excluded: 15 characters of the flight line, the
        // line feed and 23 of the line with the link, so two printed lines.
        const qsizetype from = text.indexOf(u"CA1501"_s);
        const qsizetype to = text.indexOf(u" now"_s);
        const ScreenDocument document(text, header(), from, to);
        QCOMPARE(document.printedText(), text.mid(from, to - from));
        QCOMPARE(document.lineCount(), 2);

        // Finds the format that covers the whole piece, at positions counted in the printed line:
        // FA is at 10 there, though at 14 in the full line. With no such range it returns a
        // default format, neither bold nor underlined.
        const auto styled = [&](qsizetype line, const QString& piece) {
            const QString printed = document.printedText().split(QLatin1Char('\n')).at(line);
            const qsizetype at = printed.indexOf(piece);
            for (const QTextLayout::FormatRange& range : document.formats(line)) {
                if (range.start <= at && at + piece.size() <= range.start + range.length)
                    return range.format;
            }
            return QTextCharFormat();
        };
        QCOMPARE(styled(0, u"FA"_s).fontWeight(), int(QFont::Bold));
        QCOMPARE(styled(0, u"B9"_s).fontWeight(), int(QFont::Bold));
        QVERIFY(styled(0, u"Y0"_s).fontWeight() != int(QFont::Bold));
        QVERIFY(!styled(0, u"CA1501"_s).fontUnderline());
        QVERIFY(styled(1, u"https://a.example/x"_s).fontUnderline());
        QVERIFY(!styled(1, u"see"_s).fontUnderline());
        // Print-safe: black throughout, whatever the screen's colour.
        for (qsizetype line = 0; line < document.lineCount(); ++line) {
            // A range that sets no foreground passes as well, because the default brush has the
            // colour black.
            for (const QTextLayout::FormatRange& range : document.formats(line))
                QCOMPARE(range.format.foreground().color(), QColor(Qt::black));
        }
    }

    void selectionEndingAtALineFeedLeavesTheNextLineOut() {
        const QString text = u"ONE\nTWO\nTHREE"_s;
        // Offset 7 is the line feed after TWO and 8 the start of THREE, which is excluded. Nothing
        // of the third line is selected, so no empty line may be printed for it.
        const ScreenDocument document(text, header(), 4, 8); // "TWO\n"
        QCOMPARE(document.lineCount(), 1);
        QCOMPARE(document.printedText(), u"TWO"_s);
    }

    // 100,000 lines of 80 columns: the count is a pass over the lines, and the
    // first page lays out only its own lines.
    void firstPageOfALongScreenLaysOutOnlyItself() {
        QString text;
        for (int i = 1; i <= 100'000; ++i)
            text += u"%1 CA1501 PEKSHA"_s.arg(i, 6, 10, QLatin1Char('0')).leftJustified(80, u'.') +
                    u'\n';
        text.chop(1);
        const ScreenDocument document(text, header());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const int pages = document.pageCount(&printer);
        QCOMPARE(document.linesLaidOut(), 0);

        QImage page(printer.width() / 8, printer.height() / 8, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(1.0 / 8, 1.0 / 8);
        document.paintPage(painter, &printer, 1);
        painter.end();
        const qsizetype perPage = document.linesLaidOut();
        QVERIFY2(perPage > 20 && perPage < 200, qPrintable(QString::number(perPage)));
        // Every page holds as many lines, the last one the rest.
        QCOMPARE(pages, int((100'000 + perPage - 1) / perPage));
    }

    // A preview paints the page scaled onto the screen: the header and
    // footer come out as large as on paper, relative to the body.
    void scaledPageKeepsTheMarginsInProportion() {
        const ScreenDocument document(u"AV PEKSHA 1 CA1501"_s, header());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QImage page(printer.width() / 6, printer.height() / 6, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(1.0 / 6, 1.0 / 6);
        document.paintPage(painter, &printer, 1);
        painter.end();
        // The widest run of inked columns in the first rows (the header) and
        // in the last rows (the footer), against the body's first line.
        const auto inkedWidth = [&page](int top, int bottom) {
            int left = page.width(), right = -1;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (qGray(page.pixel(x, y)) < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return right - left;
        };
        const int rows = page.height();
        const int headerWidth = inkedWidth(0, rows / 40);
        const int footerWidth = inkedWidth(rows - rows / 40, rows);
        // The header names the account, the session and the time: far wider
        // than a drawn rule's stub, as on paper.
        QVERIFY2(headerWidth > page.width() / 4, qPrintable(QString::number(headerWidth)));
        QVERIFY2(footerWidth > page.width() / 20, qPrintable(QString::number(footerWidth)));
    }

    // The count agrees with the pages a print paints, wrapped and non-ASCII
    // lines included.
    void countMatchesThePrint() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList screen;
        for (int i = 1; i <= 200; ++i) {
            if (i % 7 == 0)
                screen.append(longLine(300, i % 2 == 0));
            else if (i % 5 == 0)
                screen.append(u"王小明 先生 CA1501 北京—上海 %1"_s.arg(i));
            else
                screen.append(u"LINE %1\tCA1501"_s.arg(i));
        }
        const ScreenDocument document(screen.join(u'\n'), header());
        int count = 0;
        const PdfText pdf = printAndRead(document, folder.path(), &count);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).size(), count);
        // Every plain line once, in order, on the pages.
        QList<int> expected;
        for (int i = 1; i <= 200; ++i) {
            if (i % 7 != 0 && i % 5 != 0)
                expected.append(i);
        }
        QList<int> printed;
        static const QRegularExpression plain(u"^LINE (\\d+)"_s);
        for (const QString& line : lines(pdf.text)) {
            if (const QRegularExpressionMatch match = plain.match(line); match.hasMatch())
                printed.append(match.captured(1).toInt());
        }
        QCOMPARE(printed, expected);
    }

    void headerNamesWhatIsMissing() {
        // An empty account and an empty session each get a word in the header instead of a gap.
        const ScreenDocument document(u"> "_s, {QString(), QString(), kPrintedAt});
        QCOMPARE(document.headerText(),
                 u"账户：无    会话：未连接    打印时间：2026-12-16 09:41:07"_s);
    }
};

// Printing lays out text with fonts, which needs the GUI application.
QTEST_MAIN(TestScreenDocument)
#include "tst_screen_document.moc"
