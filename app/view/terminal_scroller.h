#pragma once

// How the terminal text scrolls in its view: the ranges of the two scroll
// bars (the insets, the empty band below the last line, room to move
// sideways), the wheel (sideways with Shift or a sideways turn, font steps
// with Ctrl), and scrolling on while a drag is held past an edge.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>

class QScrollBar;
class QTimer;
class QWheelEvent;

class TerminalScroller : public QObject {
    Q_OBJECT

public:
    TerminalScroller(QScrollBar* vertical, QScrollBar* horizontal, QObject* parent);

    // A viewport of `viewport` shows the text (`text`: its rows' height and
    // its widest line with the cursor bar behind it) in a horizontal view
    // `horizontalView` wide, `inset` below the top, with `bottomBand` of the
    // viewport's height free below the last line.
    void setRanges(QSize viewport, int horizontalView, QSizeF text, int inset, double bottomBand);
    // About one row per wheel or arrow step.
    void setStep(int pixels);

    // Takes a wheel turn that is a zoom or a sideways scroll; false leaves
    // it to the vertical scrolling of the scroll area.
    bool wheel(QWheelEvent* event);

    // A drag is at `position`: past an edge of `area` the view scrolls on.
    void dragAt(QPoint position, QRect area);
    void stopDrag();

signals:
    // Ctrl and the wheel asked for a larger (steps > 0) or smaller font.
    void zoomRequested(int steps);
    // A drag held past an edge scrolled the view; it is still at `position`.
    void dragScrolled(QPoint position);

private:
    void dragStep();

    QScrollBar* m_vertical;
    QScrollBar* m_horizontal;
    int m_step = 1;
    int m_zoomWheelAngle = 0; // Ctrl+wheel turning not yet a whole step
    QTimer* m_dragTimer;      // runs while a drag is held past an edge
    QPoint m_dragPosition;
    QRect m_dragArea;
};
