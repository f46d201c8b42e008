#include "view/terminal_scroller.h"

#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ctrl+wheel: one font size step per notch.
constexpr int kWheelNotch = 120;
// A drag held past an edge scrolls this often, by its distance past the edge
// up to a limit.
constexpr int kDragScrollMs = 40;
constexpr int kMaxDragScrollStep = 60;

} // namespace

TerminalScroller::TerminalScroller(QScrollBar* vertical, QScrollBar* horizontal, QObject* parent)
    : QObject(parent), m_vertical(vertical), m_horizontal(horizontal),
      m_dragTimer(new QTimer(this)) {
    m_dragTimer->setInterval(kDragScrollMs);
    connect(m_dragTimer, &QTimer::timeout, this, &TerminalScroller::dragStep);
}

void TerminalScroller::setRanges(QSize viewport, int horizontalView, QSizeF text, int inset,
                                 double bottomBand) {
    const int height = viewport.height();
    // In double, and held within the scroll bar's int range: a huge screen
    // must neither overflow nor wrap.
    const double contentHeight = double(inset) + text.height() + height * bottomBand;
    const double scrollHeight =
        std::clamp(std::ceil(contentHeight - height), 0.0, double(std::numeric_limits<int>::max()));
    m_vertical->setPageStep(std::max(1, height));
    m_vertical->setRange(0, int(scrollHeight));

    // The text's box is at least the area's full width while the horizontal
    // view is narrower by the insets, so the text can always move a little.
    const qreal contentWidth = std::max<qreal>(viewport.width(), text.width());
    const int pageStep = std::max(1, horizontalView);
    const int maximum = std::max(0, int(std::ceil(contentWidth - horizontalView)));
    const bool onlyPageChanged =
        m_horizontal->pageStep() != pageStep && m_horizontal->maximum() == maximum;
    m_horizontal->setPageStep(pageStep);
    m_horizontal->setRange(0, maximum);
    // The page step has no signal of its own; the scroll strip follows the
    // range signal, so a resize that keeps the range must still reach it.
    if (onlyPageChanged)
        emit m_horizontal->rangeChanged(m_horizontal->minimum(), m_horizontal->maximum());
}

void TerminalScroller::setStep(int pixels) {
    m_step = std::max(1, pixels);
    m_vertical->setSingleStep(m_step);
    m_horizontal->setSingleStep(m_step);
}

bool TerminalScroller::wheel(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Zooms instead of scrolling; a fine-grained wheel adds up to whole notches.
        const int turn = angle.y() != 0 ? angle.y() : angle.x();
        if ((turn > 0) != (m_zoomWheelAngle > 0))
            m_zoomWheelAngle = 0;
        m_zoomWheelAngle += turn;
        const int steps = m_zoomWheelAngle / kWheelNotch;
        if (steps != 0) {
            m_zoomWheelAngle -= steps * kWheelNotch;
            emit zoomRequested(steps);
        }
        return true;
    }
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    if (!sideways && !(event->modifiers() & Qt::ShiftModifier))
        return false;
    const QPoint pixels = event->pixelDelta();
    int delta = 0;
    if (!pixels.isNull())
        delta = sideways ? pixels.x() : pixels.y();
    else
        delta = (sideways ? angle.x() : angle.y()) * 3 * m_step / kWheelNotch;
    m_horizontal->setValue(m_horizontal->value() - delta);
    return true;
}

void TerminalScroller::dragAt(QPoint position, QRect area) {
    m_dragPosition = position;
    m_dragArea = area;
    if (area.contains(position))
        m_dragTimer->stop();
    else if (!m_dragTimer->isActive())
        m_dragTimer->start();
}

void TerminalScroller::stopDrag() {
    m_dragTimer->stop();
}

void TerminalScroller::dragStep() {
    const auto beyond = [](int value, int low, int high) {
        const int distance = value < low ? value - low : value > high ? value - high : 0;
        return std::clamp(distance, -kMaxDragScrollStep, kMaxDragScrollStep);
    };
    const QRect& area = m_dragArea;
    m_vertical->setValue(m_vertical->value() +
                         beyond(m_dragPosition.y(), area.top(), area.bottom()));
    m_horizontal->setValue(m_horizontal->value() +
                           beyond(m_dragPosition.x(), area.left(), area.right()));
    emit dragScrolled(m_dragPosition);
}
