#include "screens/common/modal_overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroFuture>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "screens/common/snack_bar.h"

namespace {

constexpr int kScrimAlpha = 138; // black at 54 %

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

ModalOverlay::ModalOverlay(QWidget* window) : QWidget(window), m_panel(new QWidget(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    m_panel->setObjectName(QStringLiteral("modalPanel"));
    m_panel->setAttribute(Qt::WA_NoSystemBackground);
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &ModalOverlay::onFocusChanged);
    m_closed.start();
}

ModalOverlay::~ModalOverlay() {
    // Whoever awaits the layer must resume even when the window goes first.
    if (!m_closed.future().isFinished())
        m_closed.finish();
}

ModalOverlay* ModalOverlay::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<ModalOverlay*>(const_cast<QWidget*>(w)))
            return overlay;
    }
    return nullptr;
}

QCoro::Task<void> ModalOverlay::run() {
    QFuture<void> closed = m_closed.future();
    m_previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    relayout();
    show();
    raise();
    // A notice shown before the layer opened stays readable above it.
    if (SnackBar* notice = SnackBar::current(this))
        notice->raise();
    focusFirst();
    animateTo(1.0, openDuration());
    co_await closed;
}

void ModalOverlay::dismiss() {
    if (m_closing)
        return;
    m_closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hand the keyboard back to whoever had it before the layer opened (the
    // layer below, or the screen) so keys never land on a closing layer.
    if (QWidget* focus = QApplication::focusWidget();
        !focus || focus == this || isAncestorOf(focus)) {
        if (m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->isEnabled())
            m_previousFocus->setFocus(Qt::OtherFocusReason);
        else if (focus)
            focus->clearFocus();
    }
    emit dismissed();
    m_closed.finish();
    animateTo(0.0, closeDuration());
}

void ModalOverlay::animateTo(double target, int duration) {
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setEasingCurve(easeOut());
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_progress = value.toDouble();
            m_panel->setGeometry(panelGeometry(m_progress));
            update();
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            if (m_closing)
                deleteLater();
        });
    }
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->setDuration(duration);
    m_animation->start();
}

void ModalOverlay::relayout() {
    m_relayoutQueued = false;
    if (QWidget* window = parentWidget(); window && geometry() != window->rect())
        setGeometry(window->rect());
    m_panel->setGeometry(panelGeometry(m_progress));
    update();
}

bool ModalOverlay::event(QEvent* event) {
    // Keys typed inside the layer are the layer's: the window's shortcuts
    // (paste, clear, ...) must not act on the screen below.
    if (event->type() == QEvent::ShortcutOverride && !m_closing) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    const bool windowResized = watched == parentWidget() && event->type() == QEvent::Resize;
    const bool contentChanged = watched != parentWidget() && event->type() == QEvent::LayoutRequest;
    if ((windowResized || contentChanged) && !m_relayoutQueued) {
        // Coalesced: a rebuilt content posts several requests at once.
        m_relayoutQueued = true;
        QMetaObject::invokeMethod(this, &ModalOverlay::relayout, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(kScrimAlpha * m_progress)));
    painter.setRenderHint(QPainter::Antialiasing);
    paintPanel(painter, m_panel->geometry());
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        dismiss();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button && isAncestorOf(button) && button->isEnabled()) {
            button->click();
            return;
        }
    }
    // Arrows walk the controls as Tab does, where the focused control has no
    // use for them itself.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            focusNextPrevChild(true);
            return;
        case Qt::Key_Up:
        case Qt::Key_Left:
            focusNextPrevChild(false);
            return;
        default:
            break;
        }
    }
    event->accept(); // nothing typed here reaches the screen below
}

bool ModalOverlay::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* from = focus && isAncestorOf(focus) ? focus : this;
    if (QWidget* target = nextFocusable(from, next))
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget* ModalOverlay::nextFocusable(QWidget* from, bool next) const {
    QWidget* w = from;
    // The focus chain is a ring over the whole window; stop after one turn.
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            break;
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && ModalOverlay::of(w) == this)
            return w;
    }
    return nullptr;
}

void ModalOverlay::focusFirst() {
    if (QWidget* target = nextFocusable(this, true))
        target->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool ModalOverlay::isTopmost() const {
    const auto siblings =
        parentWidget()->findChildren<ModalOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        if (!(*it)->isClosing() && (*it)->isVisible())
            return *it == this;
    }
    return false;
}

void ModalOverlay::onFocusChanged(QWidget*, QWidget* now) {
    // While the layer is open the keyboard stays in it: a focus request from
    // the screen below, or a focused chip that was rebuilt away, would
    // otherwise leave keys going behind the scrim.
    if (m_closing || !isVisible() || !isTopmost())
        return;
    if (now && (now == this || isAncestorOf(now) || now->window() != window()))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* focus = QApplication::focusWidget();
            if (m_closing || !isTopmost() || (focus && (focus == this || isAncestorOf(focus))))
                return;
            if (focus && focus->window() != window())
                return;
            focusFirst();
        },
        Qt::QueuedConnection);
}
