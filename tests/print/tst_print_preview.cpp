// The print preview on the offscreen platform: a long screen opens at once
// with only the pages in sight laid out, and a print of more than 200 pages
// asks first, with the count; Cancel prints nothing, Continue prints a few
// pages at a time.

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "print/preview_pages.h"
#include "print/print_preview.h"
#include "print/screen_document.h"

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ScreenDocument> screenOf(int lines) {
    QString text;
    for (int i = 1; i <= lines; ++i)
        text +=
            u"%1 CA1501 PEKSHA"_s.arg(i, 6, 10, QLatin1Char('0')).leftJustified(80, u'.') + u'\n';
    // Takes off the line feed behind the last line, so the text is exactly `lines` lines with line
    // feeds only between them.
    text.chop(1);
    return std::make_shared<const ScreenDocument>(
        text, ScreenDocument::Header{u"agent7"_s, u"S42"_s, QDateTime::currentDateTime()});
}

// Matches the label exactly. Gives null when no button has that text or the match is not a
// QPushButton.
QPushButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == text)
            return qobject_cast<QPushButton*>(candidate);
    }
    return nullptr;
}

} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT

private slots:
    void longScreenShowsItsFirstPageAlone() {
        const auto document = screenOf(100'000);
        PrintPreview preview(document);
        preview.resize(800, 600);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Lines are laid out by painting, so this waits until the first paint has happened; the
        // upper limit below would mean nothing at 0.
        QTRY_VERIFY(document->linesLaidOut() > 0);
        // A page or two in sight out of more than a thousand.
        QVERIFY(preview.pages()->pageCount() > 1000);
        // More than 1000 pages for 100,000 lines means fewer than 100 lines a page on average, so
        // 300 leaves room for about three pages and still fails if the whole screen is laid out.
        QVERIFY2(document->linesLaidOut() < 3 * 100,
                 qPrintable(QString::number(document->linesLaidOut())));
        const QString count = preview.findChild<QLabel*>(u"previewPageCount"_s)->text();
        QCOMPARE(count, u"第 1 页，共 %1 页"_s.arg(preview.pages()->pageCount()));
    }

    void longPrintAsksAndCancelPrintsNothing() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = folder.path() + u"/screen.pdf"_s;
        const auto document = screenOf(100'000);
        PrintPreview preview(document);
        // Output goes to a PDF file, so no real printer is needed and the file's existence tells
        // whether printing began.
        preview.printer()->setOutputFormat(QPrinter::PdfFormat);
        preview.printer()->setOutputFileName(pdf);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QSignalSpy printed(&preview, &PrintPreview::printed);
        // Showing the preview may already have laid out lines, so the later checks compare with
        // this count and not with 0.
        const qsizetype before = document->linesLaidOut();

        preview.confirmAndPrint();
        QMessageBox* question = preview.question();
        QVERIFY(question);
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(question->text(),
                 u"将打印 %1 页，继续吗？"_s.arg(document->pageCount(preview.printer())));
        // Asking laid nothing out.
        QCOMPARE(document->linesLaidOut(), before);
        QPushButton* cancel = button(question, u"取消"_s);
        QVERIFY(cancel);
        // Cancel is the default, so pressing Enter by habit does not start a long print.
        QCOMPARE(question->defaultButton(), cancel);
        cancel->click();
        // The box may go away only after the click returns, so its end is polled for in the event
        // loop.
        QTRY_VERIFY(!preview.question());
        QVERIFY(!preview.isPrinting());
        QCOMPARE(printed.size(), 0);
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(document->linesLaidOut(), before);
    }

    void continuePrintsAFewPagesAtATime() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = folder.path() + u"/screen.pdf"_s;
        const auto document = screenOf(20'000);
        PrintPreview preview(document);
        preview.printer()->setOutputFormat(QPrinter::PdfFormat);
        preview.printer()->setOutputFileName(pdf);
        // Counted with the preview's own printer after its output is set, because the count
        // depends on the printer. The next check makes sure 20,000 lines are really above the
        // limit; otherwise no question would come.
        const int pages = document->pageCount(preview.printer());
        QVERIFY2(pages > PrintPreview::askAbovePages, qPrintable(QString::number(pages)));
        QSignalSpy printed(&preview, &PrintPreview::printed);

        preview.confirmAndPrint();
        QMessageBox* question = preview.question();
        QVERIFY(question);
        QCOMPARE(question->text(), u"将打印 %1 页，继续吗？"_s.arg(pages));
        button(question, u"继续"_s)->click();
        // Back in the event loop before the last page: the window keeps answering.
        QVERIFY(preview.isPrinting());
        QCOMPARE(printed.size(), 0);
        // No events run between the check for 0 signals and this wait, so the signal cannot slip
        // by unseen. The two minutes are only an upper limit.
        QVERIFY(printed.wait(120'000));
        // The signal's first argument is the number of pages printed.
        QCOMPARE(printed.first().first().toInt(), pages);
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    // 300 lines stay within 200 pages as soon as two lines fit on a page, so the print starts
    // without a question box.
    void shortPrintDoesNotAsk() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const auto document = screenOf(300);
        PrintPreview preview(document);
        preview.printer()->setOutputFormat(QPrinter::PdfFormat);
        preview.printer()->setOutputFileName(folder.path() + u"/screen.pdf"_s);
        QSignalSpy printed(&preview, &PrintPreview::printed);
        preview.confirmAndPrint();
        QVERIFY(!preview.question());
        // Even a short print may finish in a later turn of the event loop, so the signal is waited
        // for.
        QTRY_COMPARE(printed.size(), 1);
        QCOMPARE(printed.first().first().toInt(), document->pageCount(preview.printer()));
    }
};

QTEST_MAIN(TestPrintPreview)
#include "tst_print_preview.moc"
