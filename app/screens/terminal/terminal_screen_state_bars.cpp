// Placeholder bodies, replaced by the app bar work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "screens/terminal/terminal_screen_state.h"

QWidget* TerminalScreenState::buildAppBar() { return {}; }
QWidget* TerminalScreenState::buildToolbar() { return {}; }
void TerminalScreenState::openSettings() { }
