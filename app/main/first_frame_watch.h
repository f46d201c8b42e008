#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

// Runs work that the first frame does not need once the window holding a root
// view has first been exposed, just after that frame has been flushed: the
// window icon's decoding, the first request to the credential store.
class FirstFrameWatch : public QObject {
    Q_OBJECT

public:
    // `then` runs once, unless `root` goes first; the watch belongs to `root`.
    static void after(QWidget* root, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstFrameWatch(QWidget* root, std::function<void()> then);
    void watchWindow();
    void finish();

    QWidget* m_root;
    QPointer<QWindow> m_window;
    std::function<void()> m_then;
    bool m_queued = false;
};
