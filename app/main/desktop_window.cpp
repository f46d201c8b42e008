#include "main/desktop_window.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Follows the root's layout and sets its window's minimum size.
class MinimumSizeKeeper : public QObject {
public:
    explicit MinimumSizeKeeper(QWidget* root) : QObject(root), m_root(root) {
        root->installEventFilter(this);
        // Once the engine has put the root into its window, before the first frame.
        schedule();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            apply();
        else if (event->type() == QEvent::LayoutRequest)
            schedule(); // the layout answers once it has handled the request
        return false;
    }

private:
    void schedule() {
        if (m_queued)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                apply();
            },
            Qt::QueuedConnection);
    }

    void apply() {
        QWidget* window = m_root->window();
        // Whatever the window draws around the root comes on top.
        const QSize frame = (window->size() - m_root->size()).expandedTo(QSize(0, 0));
        const QSize wanted = DesktopWindow::minimumSize(m_root) + frame;
        if (window->minimumSize() != wanted)
            window->setMinimumSize(wanted);
    }

    QWidget* m_root;
    bool m_queued = false;
};

} // namespace

namespace DesktopWindow {

QSize minimumSize(const QWidget* root) {
    return root->minimumSizeHint();
}

void keepMinimumSize(QWidget* root) {
    new MinimumSizeKeeper(root);
}

void bringToFront(QWidget* window) {
    if (!window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

} // namespace DesktopWindow
