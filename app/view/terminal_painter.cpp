/*
 * Paints a frame in layers, each over the one before: background, rows of text with their
 * selection, composition, action frame and cursor bar. For each visible row it asks the index
 * which chunks meet the view, then for their layouts and pens. Positions are in text coordinates
 * until textOrigin moves them into the viewport. The static helpers give the rectangles used here,
 * so other callers can get the same geometry.
 */
#include "view/terminal_painter.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"

// With rows 20 high, an origin at y -50 and an area from 0 to 100, the rows are 2 (50 / 20) to 7
// (150 / 20). Only the near ends are clamped, so an area outside the text gives first > last. The
// line height must not be zero.
std::pair<qsizetype, qsizetype> TerminalPainter::rowsIn(const QRectF& area,
                                                        const QPointF& textOrigin,
                                                        qsizetype lineCount, qreal lineHeight) {
    const qreal top = area.top() - textOrigin.y();
    const qreal bottom = area.bottom() - textOrigin.y();
    const auto first = std::max<qsizetype>(0, qsizetype(std::floor(top / lineHeight)));
    const auto last =
        std::min<qsizetype>(lineCount - 1, qsizetype(std::floor(bottom / lineHeight)));
    return {first, last};
}

QRectF TerminalPainter::cursorBarRect(const QPointF& caret, const TerminalMetrics& metrics) {
    return QRectF(caret, QSizeF(TerminalStyles::cursorBarWidth, metrics.cursorBarHeight()));
}

// The layout must already have its line. The added bar width leaves room for a cursor behind the
// last character.
QRectF TerminalPainter::preeditRect(const Preedit& preedit, const TerminalMetrics& metrics) {
    const qreal width = preedit.layout->lineAt(0).naturalTextWidth();
    return QRectF(preedit.at, QSizeF(width + TerminalStyles::cursorBarWidth, metrics.lineHeight()));
}

void TerminalPainter::paint(QPainter& painter, TerminalLineIndex& index, QStringView text,
                            const Frame& frame) {
    // Filled before the clip is set, so the margins beside the text are cleared too, even when no
    // text is in view.
    painter.fillRect(frame.exposed, QColor::fromRgba(TerminalStyles::background));
    const QRectF clip = frame.textClip.intersected(QRectF(frame.exposed));
    if (clip.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(clip);

    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(QColor::fromRgba(TerminalStyles::selection));
    const TerminalMetrics& metrics = index.metrics();
    const qreal lineHeight = metrics.lineHeight();
    // A selected line feed shows as a narrow box so selected empty lines are visible.
    const qreal lineFeedWidth = metrics.lineFeedWidth();

    const auto [first, last] = rowsIn(clip, frame.textOrigin, index.lineCount(), lineHeight);
    for (qsizetype line = first; line <= last; ++line) {
        const QPointF position = frame.textOrigin + QPointF(0, qreal(line) * lineHeight);
        const qsizetype lineStart = index.lineStart(line);
        const qsizetype lineEnd = index.lineEnd(line);
        if (frame.selection && frame.selection->first <= lineEnd &&
            frame.selection->second >= lineStart) {
            // Must come before the chunks are asked for, because it can change how many the line
            // has.
            index.keepWhole(line);
        }
        // Only the chunks in the horizontal view are laid out and drawn.
        const auto [firstChunk, lastChunk] =
            index.chunksIn(line, clip.left() - position.x(), clip.right() - position.x());
        for (qsizetype chunk = firstChunk; chunk <= lastChunk; ++chunk) {
            const qsizetype chunkStart = lineStart + index.chunkStart(line, chunk);
            const qsizetype chunkEnd = chunk + 1 < index.chunkCount(line)
                                           ? lineStart + index.chunkStart(line, chunk + 1)
                                           : lineEnd;
            QList<QTextLayout::FormatRange> selections;
            if (frame.selection) {
                // The selection is cut to the chunk: from 105 to 140 in a chunk from 100 to 120 it
                // leaves 15 characters, 5 after the chunk's start.
                const qsizetype from = std::max(frame.selection->first, chunkStart);
                const qsizetype to = std::min(frame.selection->second, chunkEnd);
                if (from < to) {
                    selections.append({int(from - chunkStart) + TerminalLineIndex::layoutLead,
                                       int(to - from), selectionFormat});
                }
            }
            // Comes before layoutPen(), which reads the colour kept with this layout.
            const QTextLayout& layout = index.layout(text, line, chunk);
            if (const QColor colour = index.layoutPen(line, chunk);
                painter.pen().color() != colour) {
                QPen pen = painter.pen();
                pen.setColor(colour);
                painter.setPen(pen);
            }
            layout.draw(&painter, position + QPointF(index.chunkX(line, chunk), 0), selections,
                        clip);
        }
        // The line feed sits at lineEnd and is selected only if the selection goes beyond it: for
        // a line ending at 10, a selection up to 11 includes it and one up to 10 does not. The
        // last line has no line feed and gets no box.
        if (frame.selection && frame.selection->first <= lineEnd &&
            lineEnd < frame.selection->second && lineEnd < text.size()) {
            const qreal x = index.lineWidth(line);
            painter.fillRect(QRectF(position + QPointF(x, 0), QSizeF(lineFeedWidth, lineHeight)),
                             QColor::fromRgba(TerminalStyles::selection));
        }
    }

    if (frame.preedit && frame.preedit->layout) {
        // Covers the characters behind it: the composition is not yet text.
        const Preedit& preedit = *frame.preedit;
        const QRectF area = preeditRect(preedit, metrics).translated(frame.textOrigin);
        painter.fillRect(area, QColor::fromRgba(TerminalStyles::background));
        preedit.layout->draw(&painter, area.topLeft());
        if (preedit.cursor >= 0) {
            const qreal x = preedit.layout->lineAt(0).cursorToX(preedit.cursor);
            painter.fillRect(cursorBarRect(area.topLeft() + QPointF(x, 0), metrics),
                             QColor::fromRgba(TerminalStyles::cursorBar));
        }
    }

    if (frame.actionFrame) {
        painter.setPen(QPen(QColor::fromRgba(TerminalStyles::cursorBar), 1));
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the rectangle's edge, so half a pixel inwards keeps the
        // one-pixel line inside it.
        painter.drawRect(
            frame.actionFrame->translated(frame.textOrigin).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    if (frame.caret && frame.cursorOpacity > 0) {
        // Set after everything else is drawn, so only the cursor bar fades; restore() takes it
        // back.
        painter.setOpacity(frame.cursorOpacity);
        painter.fillRect(cursorBarRect(*frame.caret, metrics).translated(frame.textOrigin),
                         QColor::fromRgba(TerminalStyles::cursorBar));
    }
    painter.restore();
}
