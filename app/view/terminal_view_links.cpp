#include "view/terminal_view.h"

#include <QHelpEvent>
#include <QToolTip>
#include <cmath>

#include "view/link_check.h"
#include "view/terminal_line_index.h"

// What lies under the pointer: links and the codes a tap acts on, and the
// tooltip that tells where a link really goes.

std::optional<TerminalView::RunHit> TerminalView::runAt(QPoint viewportPosition) const {
    const QStringView content = text();
    if (!textClip().contains(viewportPosition) || m_index->textLength() != content.size())
        return std::nullopt;
    const QPointF point = QPointF(viewportPosition) - textOrigin();
    const qsizetype line = qsizetype(std::floor(point.y() / m_index->lineHeight()));
    if (point.y() < 0 || line >= m_index->lineCount())
        return std::nullopt;
    const QStringView lineText = m_index->lineText(content, line);
    // Only the span under the point is laid out, whatever the line's length.
    const qsizetype column = m_index->xToCursor(content, line, point.x());
    for (const RunSpan& span : m_index->runsAround(content, line, column)) {
        if ((span.urlLength == 0 && span.action == TerminalRunAction::None) ||
            column < span.start || column > span.start + span.length)
            continue;
        const qreal left = m_index->cursorToX(content, line, span.start);
        const qreal right = m_index->cursorToX(content, line, span.start + span.length);
        if (point.x() < left || point.x() >= right)
            continue;
        const qreal top = qreal(line) * m_index->lineHeight();
        return RunHit{line,
                      m_index->lineStart(line),
                      span,
                      lineText.mid(span.start, span.length).toString(),
                      lineText.mid(span.urlStart, span.urlLength).toString(),
                      QRectF(left, top, right - left, m_index->lineHeight())};
    }
    return std::nullopt;
}

QString TerminalView::linkAt(QPoint viewportPosition) const {
    const std::optional<RunHit> hit = runAt(viewportPosition);
    return hit ? hit->url : QString();
}

bool TerminalView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<RunHit> hit = runAt(help->pos());
    const QString tip = hit ? toolTipFor(*hit) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip stays while the pointer is over the same run.
    QToolTip::showText(help->globalPos(), tip, viewport(), viewportRect(hit->textRect));
    return true;
}

QString TerminalView::toolTipFor(const RunHit& hit) const {
    if (!hit.url.isEmpty())
        return LinkCheck::readableTarget(hit.url);
    return {};
}
