/*
 * Shows a finished image over a view once and then removes itself. The constructor spreads the
 * widget over the whole view and starts watching the view's events. After that, either the first
 * paint or a change of the view's size ends it, and m_leaving keeps the second of them from
 * scheduling the deletion again.
 */
#include "engine/first_frame_cover.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

FirstFrameCover::FirstFrameCover(QImage frame, QWidget* view)
    : QWidget(view), m_frame(std::move(frame)) {
    // Opaque, so the toolkit leaves the widgets below unpainted while it lies
    // over them; neither input nor focus stops here.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(QRect(QPoint(0, 0), view->size()));
    view->installEventFilter(this);
    raise();
    show();
}

void FirstFrameCover::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Replaces the pixels instead of blending, since no background is filled in beneath them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect area = event->rect();
    const qreal ratio = m_frame.devicePixelRatio();
    // The source rectangle is in image pixels: at ratio 2, a 100x50 area at (10, 20) reads 200x100
    // from (20, 40).
    painter.drawImage(area, m_frame,
                      QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    if (!m_leaving) {
        m_leaving = true;
        // Deferred, because the widget is still in use while it paints.
        deleteLater();
    }
}

bool FirstFrameCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize && !m_leaving &&
        static_cast<QResizeEvent*>(event)->size() != size()) {
        m_leaving = true;
        hide();
        deleteLater();
    }
    return QWidget::eventFilter(watched, event);
}
