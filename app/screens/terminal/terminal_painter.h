#pragma once

// Draws the visible rows of the terminal text with their runs, the mouse
// selection and the cursor bar; the view decides what to draw and where.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QStringView>
#include <optional>
#include <utility>

class QPainter;
class TerminalLineIndex;

class TerminalPainter {
public:
    struct Frame {
        QRect exposed;      // the region to draw, in viewport pixels
        QRectF textClip;    // the horizontal view the text is shown in
        QPointF textOrigin; // viewport position of the text's top-left corner
        std::optional<std::pair<qsizetype, qsizetype>> selection; // start < end
        std::optional<QPointF> caret; // text coordinates; none: no cursor bar
        qreal cursorOpacity = 1;
    };

    // Rows [first, last] of the text that meet `area` (viewport pixels);
    // empty (first > last) when none does.
    static std::pair<qsizetype, qsizetype> rowsIn(const QRectF& area, const QPointF& textOrigin,
                                                  qsizetype lineCount);
    // The cursor bar for a caret point, in text coordinates.
    static QRectF cursorBarRect(const QPointF& caret);

    static void paint(QPainter& painter, TerminalLineIndex& index, QStringView text,
                      const Frame& frame);
};
