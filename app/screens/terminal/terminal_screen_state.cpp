// Placeholder bodies, replaced by the screen work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "screens/terminal/terminal_screen_state.h"

bool TerminalScreenState::isShown() const { return {}; }
void TerminalScreenState::build() { }
void TerminalScreenState::onTerminalProviderNotify() { }
void TerminalScreenState::attach() { }
bool TerminalScreenState::handleKeyEvent(QObject* focusNode, QKeyEvent* event) { return {}; }
QWidget* TerminalScreenState::buildHiddenInputField() { return {}; }
void TerminalScreenState::ensureHiddenState() { }
void TerminalScreenState::resetHiddenInput() { }
void TerminalScreenState::onHiddenInput() { }
void TerminalScreenState::flushHiddenInputFromController(int attempt) { }
void TerminalScreenState::ensureFocus() { }
void TerminalScreenState::onTerminalTextSelectionChanged() { }
void TerminalScreenState::copyTerminalSelectionToClipboard(TerminalProvider* sessionModel) { }
QCoro::Task<void> TerminalScreenState::showContextMenu(QPoint position, TerminalProvider* sessionModel) { co_return; }
void TerminalScreenState::onTerminalClearedSyncSelection() { }
QCoro::Task<void> TerminalScreenState::pasteFromClipboard() { co_return; }
void TerminalScreenState::sendAiMessage() { }
#include "screens/terminal/terminal_screen.h"
TerminalScreenState::TerminalScreenState(TerminalScreen* screen) : QObject(screen), m_screen(screen) {}
TerminalScreenState::~TerminalScreenState() = default;
