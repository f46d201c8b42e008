#include "screens/terminal/parts/view_follow.h"

#include <QAction>
#include <QEasingCurve>
#include <QScrollBar>
#include <QVariantAnimation>
#include <cmath>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/common/after_frame.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "screens/terminal/terminal_view.h"
#include "screens/terminal/terminal_zoom.h"
#include "view/terminal_highlighter.h"

namespace {

// Fractions of the viewport height, measured from its top, at which the cursor's line comes to
// rest.
constexpr double kPromptComfort = 0.35;
constexpr double kOutputComfort = 0.5;
constexpr int kVerticalScrollMs = 220;
constexpr int kHorizontalScrollMs = 180;
constexpr int kRightComfort = 32; // pixels kept between the cursor and the right edge

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Replaces a running scroll animation of the same direction.
void animateScroll(QObject* owner, QPointer<QVariantAnimation>& running, QScrollBar* bar,
                   int target, int durationMs) {
    // Two animations on one bar would write competing values, so the old one has to stop first.
    if (running) {
        running->stop();
        running->deleteLater();
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(durationMs);
    animation->setEasingCurve(easeOut());
    // Starting from the bar's present value lets a replacement carry on from where the stopped
    // animation left off, without a jump.
    animation->setStartValue(double(bar->value()));
    animation->setEndValue(double(target));
    // The animation belongs to `owner`, not to the bar, so the bar may be destroyed while it still
    // runs.
    QPointer<QScrollBar> guard(bar);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [guard](const QVariant& value) {
                         if (guard)
                             guard->setValue(int(std::lround(value.toDouble())));
                     });
    // The animation deletes itself when it ends; the QPointer then turns null, and the next call
    // finds nothing to stop.
    running = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

ViewFollow::ViewFollow(TerminalProvider* model, TerminalView* view, QWidget* frameProbe,
                       KeyMap* keys, QObject* parent)
    : QObject(parent), m_model(model), m_view(view), m_frameProbe(frameProbe),
      m_terminalZoom(new TerminalZoom(model, this)),
      m_scrollbackLimit(new ScrollbackLimit(model, this)) {
    // The stored size arrives once the preferences are read, after the view exists.
    view->setFontPixels(m_terminalZoom->fontPixels());
    connect(m_terminalZoom, &TerminalZoom::fontPixelsChanged, view, &TerminalView::setFontPixels);
    // The sign gives the direction: 3 zooms in three times, -2 zooms out twice, and 0 runs neither
    // loop.
    connect(view, &TerminalView::zoomRequested, m_terminalZoom, [zoom = m_terminalZoom](int steps) {
        for (; steps > 0; --steps)
            zoom->zoomIn();
        for (; steps < 0; ++steps)
            zoom->zoomOut();
    });
    using C = KeyMap::Command;
    connect(keys->action(C::ZoomIn), &QAction::triggered, m_terminalZoom, &TerminalZoom::zoomIn);
    connect(keys->action(C::ZoomOut), &QAction::triggered, m_terminalZoom, &TerminalZoom::zoomOut);
    connect(keys->action(C::ZoomReset), &QAction::triggered, m_terminalZoom, &TerminalZoom::reset);
}

void ViewFollow::scrollCursorToComfort() {
    if (!m_view || !m_frameProbe)
        return;
    QPointer<ViewFollow> self(this);
    afterNextFrame(m_frameProbe, [self] {
        if (self)
            self->doScrollCursorToComfort(kPromptComfort);
    });
}

void ViewFollow::scrollCursorToComfortAfterCommand() {
    if (!m_view || !m_frameProbe)
        return;
    QPointer<ViewFollow> self(this);
    // The sideways scroll waits one frame more, after the vertical one has started; the probe is
    // tested again because it has to mark that second frame.
    afterNextFrame(m_frameProbe, [self] {
        if (!self || !self->m_frameProbe)
            return;
        self->doScrollCursorToComfort(kOutputComfort);
        afterNextFrame(self->m_frameProbe, [self] {
            if (self)
                self->scrollHorizontalToShowCursor();
        });
    });
}

void ViewFollow::doScrollCursorToComfort(double fraction) {
    // A view without a layout drops the request; nothing here repeats it later.
    TerminalView* view = m_view;
    if (!view || !m_model || !view->isLaidOut())
        return;
    const QPointF cursor = view->caretPoint(m_model->cursorOffset());
    QScrollBar* bar = view->verticalScrollBar();
    const double visibleHeight = view->viewport()->height();
    // With a height of 600 and a fraction of 0.5, a cursor at y 1000 gives 700, or the bar's
    // maximum if that is smaller; a cursor at y 100 gives -200, which becomes 0.
    const double target =
        std::clamp(cursor.y() - visibleHeight * fraction, 0.0, double(bar->maximum()));
    animateScroll(this, m_verticalScrollAnimation, bar, int(std::lround(target)),
                  kVerticalScrollMs);
}

void ViewFollow::scrollHorizontalToShowCursor() {
    TerminalView* view = m_view;
    if (!view || !m_model)
        return;
    QScrollBar* bar = view->horizontalScrollBar();
    const double visibleWidth = view->horizontalViewportWidth();
    const int maximum = bar->maximum();
    // With no range to scroll, the bar goes back to 0 at once, without an animation.
    if (maximum <= 0) {
        if (bar->value() != 0)
            bar->setValue(0);
        return;
    }
    const QPointF cursor = view->caretPoint(m_model->cursorOffset());
    const double right = cursor.x() + TerminalStyles::cursorBarWidth;
    // The left edge is preferred: at width 800 a right end of 700 is within 768 and scrolls back
    // to 0, while 900 gives 900 - 800 + 32 = 132.
    double target = 0;
    if (right > visibleWidth - kRightComfort)
        target = std::clamp(right - visibleWidth + kRightComfort, 0.0, double(maximum));
    animateScroll(this, m_horizontalScrollAnimation, bar, int(std::lround(target)),
                  kHorizontalScrollMs);
}
