#include "screens/common/after_frame.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// A frame that never comes (window minimised, widget hidden after the call)
// must not leave the step pending for ever.
constexpr int kFrameTimeoutMs = 200;

// Watches one widget for its next paint; the paint is delivered to the widget
// after the filter returns, so the step is queued to run once that paint and
// the rest of the frame are done.
class FrameWatcher : public QObject {
public:
    FrameWatcher(QWidget* widget, std::function<void()> fn)
        : QObject(widget), m_widget(widget), m_fn(std::move(fn)) {
        widget->installEventFilter(this);
        QTimer::singleShot(kFrameTimeoutMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            m_widget->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { fire(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fire() {
        if (m_fired) {
            return;
        }
        m_fired = true;
        auto fn = std::move(m_fn);
        deleteLater();
        if (m_widget) {
            fn();
        }
    }

    QPointer<QWidget> m_widget;
    std::function<void()> m_fn;
    bool m_fired = false;
};

} // namespace

void afterNextFrame(QWidget* widget, std::function<void()> fn) {
    if (!widget || !fn) {
        return;
    }
    if (!widget->isVisible()) {
        QPointer<QWidget> guard(widget);
        QMetaObject::invokeMethod(
            widget,
            [guard, fn = std::move(fn)] {
                if (guard) {
                    fn();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    new FrameWatcher(widget, std::move(fn));
    widget->update();
}
