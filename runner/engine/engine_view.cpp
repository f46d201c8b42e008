#include "engine/engine_view.h"

#include "engine/engine.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

EngineView::EngineView(Engine* engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* root = engine->rootView()) {
        layout->addWidget(root);
    }
}

void EngineView::drawFrame() {
    // A hidden widget gets no paint events, so the first frame is rendered into
    // an image; the window is shown only after that.
    layout()->activate();
    QImage frame(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    render(&frame);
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
