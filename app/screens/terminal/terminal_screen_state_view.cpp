// Placeholder bodies, replaced by the view work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "screens/terminal/terminal_screen_state.h"

QWidget* TerminalScreenState::buildViewportArea(double keyboardInset) { return {}; }
QPointF TerminalScreenState::calculateCursorPosition(const QString& text, qsizetype cursorOffset) const { return {}; }
QCoro::Task<void> TerminalScreenState::launchUrl(QString url) { co_return; }
void TerminalScreenState::scrollCursorToComfort() { }
void TerminalScreenState::scrollCursorToComfortAfterCommand() { }
void TerminalScreenState::doScrollCursorToComfort(double fraction) { }
void TerminalScreenState::scrollHorizontalToShowCursor() { }
