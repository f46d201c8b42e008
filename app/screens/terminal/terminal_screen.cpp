#include "screens/terminal/terminal_screen.h"

#include "screens/terminal/terminal_screen_state.h"

TerminalScreen::TerminalScreen(QWidget* parent)
    : QWidget(parent), m_state(new TerminalScreenState(this)) {
    m_state->build();
}

TerminalScreen::~TerminalScreen() = default;
