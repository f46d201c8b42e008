/*
 * Previews a document and prints it in slices, so that the event loop keeps running during a long
 * job. The print button leads through the print dialog, and for a job above askAbovePages through
 * a question, to startPrinting(), which opens a painter on the printer. printSome() then queues
 * itself again until finishPrinting() ends the job and emits printed(). A set m_painter means a
 * job is running; it or a pending m_question turns a new request away. Preview and job share
 * m_printer, so a page setup chosen in the print dialog applies to both.
 */
#include "print/print_preview.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "print/preview_pages.h"
#include "print/screen_document.h"

namespace {

// Painting pages stops for the event loop after about a frame.
constexpr qint64 kSliceMs = 16;

} // namespace

PrintPreview::PrintPreview(std::shared_ptr<const ScreenDocument> document, QWidget* parent)
    : QDialog(parent), m_document(std::move(document)) {
    setObjectName(QStringLiteral("printPreview"));
    setWindowTitle(tr("打印预览"));
    m_printer.setPageSize(QPageSize(QPageSize::A4));
    m_pages = new PreviewPages(m_document, &m_printer, this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("previewPageCount"));
    m_print = new QPushButton(tr("打印…"), this);
    m_print->setObjectName(QStringLiteral("previewPrint"));
    m_print->setDefault(true);
    auto* close = new QPushButton(tr("关闭"), this);
    connect(m_print, &QPushButton::clicked, this, &PrintPreview::requestPrint);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pages->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PrintPreview::showCount);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_count);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_pages, 1);
    showCount();
}

PrintPreview::~PrintPreview() {
    // Closed while printing: the job is given up, not left half sent.
    if (m_painter) {
        m_printer.abort();
        m_painter->end();
    }
}

void PrintPreview::showCount() {
    m_count->setText(ScreenDocument::footerText(m_pages->currentPage(), m_pages->pageCount()));
}

void PrintPreview::requestPrint() {
    if (m_painter || m_question)
        return;
    auto* dialog = new QPrintDialog(&m_printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this] {
        // The page setup may have changed what a page holds.
        m_pages->refresh();
        showCount();
        confirmAndPrint();
    });
    dialog->open();
}

void PrintPreview::confirmAndPrint() {
    // The print dialog answers later, so what requestPrint() checked may no longer hold.
    if (m_painter || m_question)
        return;
    const int count = m_document->pageCount(&m_printer);
    // A range chosen in the print dialog; none prints every page.
    const int first = m_printer.fromPage() > 0 ? std::max(1, m_printer.fromPage()) : 1;
    const int last = m_printer.toPage() > 0 ? std::min(count, m_printer.toPage()) : count;
    // Of 10 pages, a choice of 3 to 20 becomes 3 to 10, while 12 to 15 ends here with nothing
    // printed.
    if (first > last)
        return;
    const int pages = last - first + 1;
    if (pages <= askAbovePages) {
        startPrinting(first, last);
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Question, tr("打印"), tr("将打印 %1 页，继续吗？").arg(pages),
                        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("printPagesQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* go = box->addButton(tr("继续"), QMessageBox::AcceptRole);
    // Cancel is the default, so a stray Enter does not start a large job.
    box->setDefaultButton(box->addButton(tr("取消"), QMessageBox::RejectRole));
    connect(box, &QMessageBox::finished, this, [this, box, go, first, last] {
        if (box->clickedButton() == go)
            startPrinting(first, last);
    });
    m_question = box;
    box->open();
}

void PrintPreview::startPrinting(int first, int last) {
    // Kept local until begin() succeeds, so a job that failed to start never counts as running; it
    // reports 0 pages.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&m_printer)) {
        emit printed(0);
        return;
    }
    m_painter = std::move(painter);
    m_first = first;
    m_next = first;
    m_last = last;
    m_print->setEnabled(false);
    printSome();
}

void PrintPreview::printSome() {
    if (!m_painter)
        return;
    QElapsedTimer slice;
    slice.start();
    // The time is checked between pages, so a page taking 40 ms makes its slice that long.
    while (m_next <= m_last && slice.elapsed() < kSliceMs) {
        // The printer starts on an open page, so pages 3 to 5 need two breaks; one before page 3
        // would put out a blank sheet.
        if (m_next > m_first)
            m_printer.newPage();
        m_document->paintPage(*m_painter, &m_printer, m_next);
        ++m_next;
    }
    if (m_next > m_last) {
        finishPrinting();
        return;
    }
    // With the dialog as context, the queued call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &PrintPreview::printSome);
}

void PrintPreview::finishPrinting() {
    m_painter->end();
    // Cleared before the signal, so a slot that asks for another print is not turned away.
    m_painter.reset();
    m_print->setEnabled(true);
    emit printed(m_last - m_first + 1);
}

QMessageBox* PrintPreview::question() const {
    return m_question;
}
