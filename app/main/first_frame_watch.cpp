#include "main/first_frame_watch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

void FirstFrameWatch::after(QWidget* root, std::function<void()> then) {
    new FirstFrameWatch(root, std::move(then));
}

FirstFrameWatch::FirstFrameWatch(QWidget* root, std::function<void()> then)
    : QObject(root), m_root(root), m_then(std::move(then)) {
    root->installEventFilter(this);
    if (root->isVisible())
        watchWindow();
}

bool FirstFrameWatch::eventFilter(QObject* watched, QEvent* event) {
    // The root has no window of its own until it lies in a shown one.
    if (watched == m_root && event->type() == QEvent::Show)
        watchWindow();
    else if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
        finish();
    return false;
}

void FirstFrameWatch::watchWindow() {
    QWindow* window = m_root->window()->windowHandle();
    if (!window || window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
    if (m_window->isExposed())
        finish();
}

void FirstFrameWatch::finish() {
    if (std::exchange(m_queued, true))
        return;
    // Queued: the exposure is painted and flushed before this runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto then = std::move(m_then);
            deleteLater();
            then();
        },
        Qt::QueuedConnection);
}
