#pragma once

// Keeps the reader's place in the terminal text through a change of the font
// size: taken before the change, it gives the scroll position after it.

#include <QPoint>
#include <QPointF>
#include <QRectF>

class TerminalScrollAnchor {
public:
    struct Viewport {
        QPoint scroll;           // the scroll bars' values
        int height = 0;          // of the whole viewport
        int horizontalWidth = 0; // of the horizontal view the text is shown in
        int inset = 0;           // of the text, left, top and right
    };

    // `bar` is the cursor bar in viewport coordinates before the change;
    // `scale` the new font size over the old one.
    TerminalScrollAnchor(const QRectF& bar, const Viewport& viewport, qreal scale);

    // The scroll values after the change, for the caret's new point (text
    // coordinates) and bar size, within [0, maximum].
    QPoint target(const QPointF& caret, const QSizeF& bar, const QPoint& maximum) const;

private:
    QRectF m_bar;
    Viewport m_viewport;
    bool m_rowInSight = false;
    bool m_columnInSight = false;
    qreal m_top = 0;
    qreal m_left = 0;
};
