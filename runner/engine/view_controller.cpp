#include "engine/view_controller.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QScreen>
#include <QTimer>
#include <cmath>
#include <iostream>

std::unique_ptr<ViewController>
ViewController::create(int width, int height, std::unique_ptr<Engine> engine, QWidget* host) {
    if (!engine) {
        std::cerr << "Failed to create view controller." << std::endl;
        return nullptr;
    }
    std::unique_ptr<ViewController> controller(new ViewController());
    controller->m_engine = std::move(engine);
    // The view first, in its window and at its size: the app's widgets are
    // then made where they stay, and an app-wide style sheet styles them once
    // instead of again at every reparenting.
    controller->m_view = new EngineView(controller->m_engine.get(), host);
    const qreal ratio = controller->m_view->devicePixelRatioF();
    controller->m_view->resize(static_cast<int>(width / ratio), static_cast<int>(height / ratio));
    if (!controller->m_engine->run(controller->m_view.data())) {
        std::cerr << "Failed to create view controller." << std::endl;
        return nullptr; // the view goes before the engine
    }
    controller->m_view->holdRootView();
    return controller;
}

ViewController::~ViewController() {
    delete m_view.data(); // before the engine, which keeps the app library loaded
}

void ViewController::forceRedraw() {
    // Draws from the event loop, after the caller has finished its own setup. With the view as
    // context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, m_view.data(), [view = m_view] {
        if (view) {
            view->drawFrame();
        }
    });
}

std::optional<bool> ViewController::handleTopLevelEvent(QEvent* /*event*/) {
    return std::nullopt;
}

unsigned ViewController::dpiForMonitor(const QScreen* screen) {
    if (screen == nullptr) {
        return 96;
    }
    // A ratio of 1.25 gives 120.
    return static_cast<unsigned>(std::lround(96.0 * screen->devicePixelRatio()));
}
