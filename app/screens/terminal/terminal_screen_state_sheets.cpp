// Placeholder bodies, replaced by the sheets work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "screens/terminal/terminal_screen_state.h"

void TerminalScreenState::showShortcutDialog() { }
void TerminalScreenState::showHistoryDialog() { }
void TerminalScreenState::showConnectDialog() { }
