#include "view/terminal_scroll_anchor.h"

#include <algorithm>
#include <cmath>

TerminalScrollAnchor::TerminalScrollAnchor(const QRectF& bar, const Viewport& viewport, qreal scale)
    : m_bar(bar), m_viewport(viewport) {
    // An operator who zooms while at the prompt expects to find its row in
    // the same place afterwards.
    m_rowInSight = bar.top() >= 0 && bar.bottom() <= viewport.height;
    m_columnInSight =
        bar.left() >= viewport.inset && bar.right() <= viewport.inset + viewport.horizontalWidth;
    // Otherwise the reader's place in the text is kept: the same (fractional)
    // row at the top. Within the top inset nothing moves. Sideways the text
    // keeps its share of the line width at the left (a text at the left edge
    // stays there), moving only as far as a cursor in sight needs to stay so.
    const int top = viewport.scroll.y();
    m_top = top <= viewport.inset ? top : (top - viewport.inset) * scale + viewport.inset;
    m_left = viewport.scroll.x() * scale;
}

QPoint TerminalScrollAnchor::target(const QPointF& caret, const QSizeF& bar,
                                    const QPoint& maximum) const {
    const int inset = m_viewport.inset;
    qreal vertical = m_top;
    if (m_rowInSight) {
        vertical = inset + caret.y() - m_bar.top();
        // A larger bar at the bottom edge moves up to stay whole.
        vertical = std::max(vertical, inset + caret.y() + bar.height() - m_viewport.height);
        vertical = std::min(vertical, inset + caret.y());
    }
    qreal horizontal = m_left;
    if (m_columnInSight) {
        horizontal = std::min(horizontal, caret.x());
        horizontal = std::max(horizontal, caret.x() + bar.width() - m_viewport.horizontalWidth);
    }
    // Rounded down, the row at the top stays the same row.
    vertical = m_rowInSight ? std::round(vertical) : std::floor(vertical);
    return QPoint(int(std::lround(std::clamp<qreal>(horizontal, 0, maximum.x()))),
                  int(std::clamp<qreal>(vertical, 0, maximum.y())));
}
