/*
 * Shows a document's pages as a scrolling column, scaled from printer pixels to the width of the
 * viewport. The page count comes from the document, and pageSize() and pitch() give the geometry
 * that scrolling and painting share. Painting works out from the scroll value which pages the
 * exposed area touches and has the document draw those.
 */
#include "print/preview_pages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "print/screen_document.h"

namespace {

// Grey space around the pages, in view pixels.
constexpr int kGap = 12;

} // namespace

PreviewPages::PreviewPages(std::shared_ptr<const ScreenDocument> document, QPrinter* printer,
                           QWidget* parent)
    : QAbstractScrollArea(parent), m_document(std::move(document)), m_printer(printer) {
    setObjectName(QStringLiteral("previewPages"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    refresh();
}

void PreviewPages::refresh() {
    m_pageCount = m_document->pageCount(m_printer);
    updateScrollBars();
    viewport()->update();
}

QSizeF PreviewPages::pageSize() const {
    const qreal width = std::max(1, viewport()->width() - 2 * kGap);
    const qreal ratio = qreal(m_printer->height()) / std::max(1, m_printer->width());
    return QSizeF(width, width * ratio);
}

qreal PreviewPages::pitch() const {
    return pageSize().height() + kGap;
}

int PreviewPages::currentPage() const {
    // With a pitch of 500, scroll values 0 to 499 give page 1 and 1000 gives page 3; an empty
    // document gives 1.
    return std::clamp(int(verticalScrollBar()->value() / pitch()) + 1, 1, std::max(1, m_pageCount));
}

void PreviewPages::updateScrollBars() {
    // A pitch holds the gap below its page, so the extra gap is the one above the first.
    const qreal total = m_pageCount * pitch() + kGap;
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, int(pitch() / 20)));
}

void PreviewPages::resizeEvent(QResizeEvent* event) {
    // The page at the top stays at the top when the pages change size.
    const qreal at = verticalScrollBar()->value() / pitch();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    verticalScrollBar()->setValue(int(at * pitch()));
}

void PreviewPages::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QSizeF size = pageSize();
    const qreal scale = size.width() / std::max(1, m_printer->width());
    const int top = verticalScrollBar()->value();
    const int first = std::max(0, int((top + event->rect().top()) / pitch()));
    // With a pitch of 500, scrolled to 700, an exposed strip from 0 to 599 covers indexes 1 and 2.
    const int last = std::min(m_pageCount - 1, int((top + event->rect().bottom()) / pitch()));
    for (int index = first; index <= last; ++index) {
        const QRectF page(QPointF(kGap, kGap + index * pitch() - top), size);
        painter.fillRect(page, Qt::white);
        painter.save();
        // From here one unit is a printer pixel; restore() keeps this page's shift from adding to
        // the next one's.
        painter.translate(page.topLeft());
        painter.scale(scale, scale);
        m_document->paintPage(painter, m_printer, index + 1);
        painter.restore();
    }
}
