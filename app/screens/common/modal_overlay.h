#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// Base of the modal layers over the main window: a dimming scrim that closes
// the layer on a tap, Escape to close, Tab kept inside, Enter presses the
// focused button, and a future that completes when the layer closes.
class ModalOverlay : public QWidget {
    Q_OBJECT

public:
    ~ModalOverlay() override;

    // The panel that holds the content; everything else is scrim.
    QWidget* panel() const { return m_panel; }
    // True once closing has begun (the layer may still be animating out).
    bool isClosing() const { return m_closing; }
    // Closes the layer; the first call counts, later ones do nothing.
    void dismiss();

    // The nearest open overlay that holds `widget`.
    static ModalOverlay* of(const QWidget* widget);

signals:
    // Closing has begun.
    void dismissed();

protected:
    // `window` is the main window the layer covers.
    explicit ModalOverlay(QWidget* window);

    // Shows the layer over its window and completes once it has closed.
    QCoro::Task<void> run();

    // Where the panel goes for the present window size and animation progress (0..1).
    virtual QRect panelGeometry(double progress) const = 0;
    // The panel's background.
    virtual void paintPanel(QPainter& painter, const QRect& panelRect) const = 0;
    virtual int openDuration() const { return 200; }
    virtual int closeDuration() const { return 150; }

    // Re-places the panel (content size or window size changed).
    void relayout();
    double progress() const { return m_progress; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void animateTo(double target, int duration);
    bool isTopmost() const;
    // The next widget inside the panel that takes Tab focus, after `from`.
    QWidget* nextFocusable(QWidget* from, bool next) const;
    void focusFirst();
    void onFocusChanged(QWidget* old, QWidget* now);

    QWidget* m_panel = nullptr;
    QPointer<QWidget> m_previousFocus;
    QVariantAnimation* m_animation = nullptr;
    double m_progress = 0.0;
    bool m_closing = false;
    bool m_relayoutQueued = false;
    QPromise<void> m_closed;
};
