#include "screens/find/match_highlight_layer.h"

#include <QPainter>
#include <QScrollBar>

#include "providers/terminal_provider.h"
#include "screens/find/screen_search.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"

MatchHighlightLayer::MatchHighlightLayer(TerminalView* view, ScreenSearch* search)
    : TerminalOverlay(view, QStringLiteral("matchHighlightLayer")), m_search(search) {
    const auto refresh = [this] { follow(); };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(search, &ScreenSearch::changed, this, refresh);
    connect(view, &TerminalView::fontPixelsChanged, this, refresh);
    follow();
}

void MatchHighlightLayer::follow() {
    if (!view() || !m_search)
        return;
    // Hidden without matches: over the viewport it would cost the view its
    // fast scrolling.
    const bool wanted = !m_search->matches().isEmpty();
    cover(wanted);
    if (wanted)
        update();
}

QList<std::pair<QRectF, bool>> MatchHighlightLayer::visibleMatchRects() const {
    QList<std::pair<QRectF, bool>> rects;
    const TerminalView* view = this->view();
    if (!view || !m_search || m_search->matches().isEmpty() || !view->isLaidOut())
        return rects;
    const QWidget* viewport = view->viewport();
    const QPointF origin(TerminalView::inset - view->horizontalScrollBar()->value(),
                         TerminalView::inset - view->verticalScrollBar()->value());
    // From the start of the first line in sight to the end of the last one.
    const TerminalLineIndex& index = view->lineIndex();
    const qsizetype first = index.lineStart(index.lineAt(view->offsetAt(QPoint(0, 0))));
    const qsizetype last =
        index.lineEnd(index.lineAt(view->offsetAt(QPoint(0, viewport->height()))));
    const auto [from, to] = m_search->matchesTouching(first, last + 1);
    const qsizetype length = m_search->matchLength();
    const qsizetype current = m_search->currentIndex();
    const TerminalMetrics& metrics = view->metrics();
    for (qsizetype i = from; i < to; ++i) {
        const qsizetype start = m_search->matches()[i];
        const QPointF a = view->caretPoint(start);
        const QPointF b = view->caretPoint(start + length);
        QRectF rect;
        if (qFuzzyCompare(a.y() + 1, b.y() + 1)) {
            rect = QRectF(a, QPointF(b.x(), a.y() + metrics.lineHeight()));
        } else {
            // Across a line feed: the part on the first line, to its end.
            rect = QRectF(a, QSizeF(metrics.lineFeedWidth(), metrics.lineHeight()));
        }
        rects.append({rect.translated(origin), i == current});
    }
    return rects;
}

void MatchHighlightLayer::paintEvent(QPaintEvent*) {
    const TerminalView* view = this->view();
    if (!view)
        return;
    QPainter painter(this);
    painter.setClipRect(QRect(TerminalView::inset, 0, view->horizontalViewportWidth(), height()));
    for (const auto& [rect, isCurrent] : visibleMatchRects()) {
        if (isCurrent) {
            painter.fillRect(rect, QColor::fromRgba(currentColor));
            painter.setPen(QColor::fromRgba(0xFFFF9800));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        } else {
            painter.fillRect(rect, QColor::fromRgba(matchColor));
        }
    }
}
