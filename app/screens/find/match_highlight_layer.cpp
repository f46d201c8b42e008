#include "screens/find/match_highlight_layer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <cmath>

#include "providers/terminal_provider.h"
#include "screens/find/screen_search.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"

MatchHighlightLayer::MatchHighlightLayer(TerminalView* view, ScreenSearch* search)
    : TerminalOverlay(view, QStringLiteral("matchHighlightLayer")), m_search(search) {
    const auto refresh = [this] { follow(); };
    const auto moved = [this] {
        m_painted.clear();
        update();
        follow();
    };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, moved);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, moved);
    connect(search, &ScreenSearch::changed, this, refresh);
    connect(view, &TerminalView::fontPixelsChanged, this, moved);
    follow();
}

void MatchHighlightLayer::follow() {
    if (!view() || !m_search)
        return;
    // Hidden without matches: over the viewport it would cost the view its
    // fast scrolling.
    const bool wanted = !m_search->matches().isEmpty();
    cover(wanted);
    if (!wanted) {
        m_painted.clear();
        return;
    }
    // Only the marks that came, went or changed colour are painted again;
    // a scroll or a new font size moves them all.
    const QList<std::pair<QRectF, bool>> now = visibleMatchRects();
    QRegion changed;
    for (const auto& mark : now) {
        if (!m_painted.contains(mark))
            changed += mark.first.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    for (const auto& mark : std::as_const(m_painted)) {
        if (!now.contains(mark))
            changed += mark.first.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    m_painted = now;
    if (!changed.isEmpty())
        update(changed);
}

QList<std::pair<QRectF, bool>> MatchHighlightLayer::visibleMatchRects() const {
    return visibleMatchRects(QRectF(rect()));
}

QList<std::pair<QRectF, bool>> MatchHighlightLayer::visibleMatchRects(const QRectF& area) const {
    QList<std::pair<QRectF, bool>> rects;
    const TerminalView* view = this->view();
    if (!view || !m_search || m_search->matches().isEmpty() || !view->isLaidOut() ||
        !view->textSource())
        return rects;
    const QStringView text = view->textSource()->buffer().text();
    const TerminalLineIndex& index = view->lineIndex();
    if (index.textLength() != text.size())
        return rects;
    const QPointF origin(TerminalView::inset - view->horizontalScrollBar()->value(),
                         TerminalView::inset - view->verticalScrollBar()->value());
    // The marks are clipped to the horizontal view.
    const QRectF shown =
        area.intersected(QRectF(TerminalView::inset, 0, view->horizontalViewportWidth(), height()));
    if (shown.isEmpty())
        return rects;
    const TerminalMetrics& metrics = view->metrics();
    const qreal lineHeight = metrics.lineHeight();
    const qsizetype firstLine =
        std::max<qsizetype>(0, qsizetype(std::floor((shown.top() - origin.y()) / lineHeight)));
    const qsizetype lastLine = std::min<qsizetype>(
        index.lineCount() - 1, qsizetype(std::floor((shown.bottom() - origin.y()) / lineHeight)));
    const qsizetype length = m_search->matchLength();
    const qsizetype current = m_search->currentIndex();
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const qsizetype lineStart = index.lineStart(line);
        const qsizetype lineEnd = index.lineEnd(line);
        // Only the columns between the edges of the area: a long line full of
        // matches costs what is in sight, not what the line holds.
        const int middle = int(origin.y() + (qreal(line) + 0.5) * lineHeight);
        const qsizetype from = view->offsetAt(QPoint(int(std::floor(shown.left())), middle));
        const qsizetype to = view->offsetAt(QPoint(int(std::ceil(shown.right())), middle));
        const auto [first, last] =
            m_search->matchesTouching(std::max(lineStart, from - 1), std::min(to + 1, lineEnd + 1));
        for (qsizetype i = first; i < last; ++i) {
            // Each match is marked on the row it starts on.
            const qsizetype start = m_search->matches()[i];
            if (start < lineStart || start > lineEnd)
                continue;
            const QPointF a = view->caretPoint(start);
            QRectF mark;
            if (start + length <= lineEnd) {
                const QPointF b = view->caretPoint(start + length);
                mark = QRectF(a, QPointF(b.x(), a.y() + lineHeight));
            } else {
                // Across a line feed: the part on the first line, to its end.
                mark = QRectF(a, QSizeF(metrics.lineFeedWidth(), lineHeight));
            }
            rects.append({mark.translated(origin), i == current});
        }
    }
    return rects;
}

void MatchHighlightLayer::paintEvent(QPaintEvent* event) {
    const TerminalView* view = this->view();
    if (!view)
        return;
    QPainter painter(this);
    painter.setClipRect(QRect(TerminalView::inset, 0, view->horizontalViewportWidth(), height()));
    // Only the marks in the region asked for: a cursor blink below the layer
    // repaints a few pixels of it.
    for (const auto& [rect, isCurrent] : visibleMatchRects(QRectF(event->rect()))) {
        if (isCurrent) {
            painter.fillRect(rect, QColor::fromRgba(currentColor));
            painter.setPen(QColor::fromRgba(0xFFFF9800));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        } else {
            painter.fillRect(rect, QColor::fromRgba(matchColor));
        }
    }
}
