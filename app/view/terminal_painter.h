#pragma once

// Draws the visible rows of the terminal text with their runs, the mouse
// selection, an input method's composition and the cursor bar; the view
// decides what to draw and where.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QStringView>
#include <optional>
#include <utility>

#include "view/terminal_metrics.h"

class QPainter;
class QTextLayout;
class TerminalLineIndex;

class TerminalPainter {
public:
    // Text being composed, drawn over the row at the cursor.
    struct Preedit {
        const QTextLayout* layout = nullptr; // laid out like a terminal line
        QPointF at;                          // text coordinates of its start
        int cursor = -1;                     // the input method's cursor; -1: none
    };

    struct Frame {
        QRect exposed;      // the region to draw, in viewport pixels
        QRectF textClip;    // the horizontal view the text is shown in
        QPointF textOrigin; // viewport position of the text's top-left corner
        std::optional<std::pair<qsizetype, qsizetype>> selection; // start < end
        std::optional<QPointF> caret; // text coordinates; none: no cursor bar
        std::optional<Preedit> preedit;
        qreal cursorOpacity = 1;
        std::optional<QRectF> actionFrame; // text coordinates: the code chosen by keys
    };

    // Rows [first, last] of the text that meet `area` (viewport pixels);
    // empty (first > last) when none does.
    static std::pair<qsizetype, qsizetype> rowsIn(const QRectF& area, const QPointF& textOrigin,
                                                  qsizetype lineCount, qreal lineHeight);
    // The cursor bar for a caret point, in text coordinates.
    static QRectF cursorBarRect(const QPointF& caret, const TerminalMetrics& metrics);
    // What a composition covers, in text coordinates.
    static QRectF preeditRect(const Preedit& preedit, const TerminalMetrics& metrics);

    // Sizes come from the index's metrics.
    static void paint(QPainter& painter, TerminalLineIndex& index, QStringView text,
                      const Frame& frame);
};
