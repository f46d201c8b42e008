#include "screens/terminal/terminal_screen.h"

#include "screens/terminal/terminal_screen_state.h"

TerminalScreen::TerminalScreen(TerminalProvider* model, QWidget* parent)
    : QWidget(parent), m_state(new TerminalScreenState(this, model)) {}

// The state goes first, while the screen's widgets are still whole, so that
// nothing it owns reaches into a half-destroyed screen.
TerminalScreen::~TerminalScreen() {
    delete m_state;
    m_state = nullptr;
}

void TerminalScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A notice held while the screen was out of sight is shown now.
    if (m_state)
        m_state->showPendingWarning();
}
