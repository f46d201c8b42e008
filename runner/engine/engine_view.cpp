#include "engine/engine_view.h"

#include "engine/engine.h"
#include "engine/first_frame_cover.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

EngineView::EngineView(Engine* engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    holdRootView();
}

void EngineView::holdRootView() {
    QWidget* root = m_engine->rootView();
    if (root && layout()->indexOf(root) < 0)
        layout()->addWidget(root);
}

void EngineView::drawFrame() {
    // A hidden widget gets no paint events, so the first frame is rendered into
    // an image; the window is shown only after that.
    layout()->activate();
    const qreal ratio = devicePixelRatioF();
    QImage frame(size().expandedTo(QSize(1, 1)) * ratio, QImage::Format_RGB32);
    frame.setDevicePixelRatio(ratio);
    render(&frame);
    // Shown as drawn, once the window appears (see FirstFrameCover).
    if (!window()->isVisible())
        new FirstFrameCover(std::move(frame), this);
    frameDone();
}

void EngineView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The children paint after this widget; report once the whole frame is done.
    QTimer::singleShot(0, this, [this] { frameDone(); });
}

void EngineView::frameDone() {
    ++m_framesDrawn;
    m_engine->frameDrawn();
}
