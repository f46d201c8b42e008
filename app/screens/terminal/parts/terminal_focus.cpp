#include "screens/terminal/parts/terminal_focus.h"

#include <QApplication>
#include <QVariantAnimation>
#include <cmath>

#include "screens/terminal/terminal_view.h"

namespace {

constexpr int kBlinkMs = 530;
// The fade is shown in this many opacity steps: smooth to the eye, and an
// idle window repaints its cursor about 15 times a second instead of at
// every animation frame.
constexpr qreal kBlinkSteps = 8;

} // namespace

TerminalFocus::TerminalFocus(TerminalView* view, QObject* parent) : QObject(parent), m_view(view) {
    // Back and forth without end until the first restart.
    m_cursorBlinkController = new QVariantAnimation(this);
    m_cursorBlinkController->setObjectName(QStringLiteral("cursorBlinkController"));
    m_cursorBlinkController->setDuration(2 * kBlinkMs);
    m_cursorBlinkController->setKeyValues({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    m_cursorBlinkController->setLoopCount(-1);
    connect(m_cursorBlinkController, &QVariantAnimation::valueChanged, this,
            &TerminalFocus::showCursor);
    // The keys coming or going change the cursor's brightness, not its blink.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (m_view && (old == m_view || now == m_view))
            showCursor();
    });
    m_cursorBlinkController->start();
    showCursor();
}

void TerminalFocus::showCursor() {
    if (!m_view)
        return;
    const qreal blink =
        std::round(m_cursorBlinkController->currentValue().toReal() * kBlinkSteps) / kBlinkSteps;
    m_view->setCursorOpacity(m_view->hasFocus() ? blink : blink * inactiveBrightness);
}

QWidget* TerminalFocus::view() const {
    return m_view.data();
}

void TerminalFocus::ensureFocus() {
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
    restartCursorBlink();
}

void TerminalFocus::restartCursorBlink() {
    m_cursorBlinkController->stop();
    m_cursorBlinkController->setLoopCount(1);
    m_cursorBlinkController->setDuration(kBlinkMs);
    m_cursorBlinkController->setKeyValues({{0.0, 0.0}, {1.0, 1.0}});
    m_cursorBlinkController->start();
}
