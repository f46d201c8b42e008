// Placeholder bodies, replaced by the buffer work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "providers/terminal_provider.h"

std::optional<QList<TerminalProvider::TextEdit>> TerminalProvider::editsSince(quint64 revision) const { return {}; }
std::optional<QString> TerminalProvider::takePendingWarning() { return {}; }
void TerminalProvider::insertAtCursor(const QString& text) { }
void TerminalProvider::newlineAtCursor() { }
void TerminalProvider::backspace() { }
void TerminalProvider::deleteAtCursor() { }
void TerminalProvider::moveCursor(qsizetype delta) { }
void TerminalProvider::moveCursorVertical(qsizetype delta) { }
void TerminalProvider::moveCursorToLineStart() { }
void TerminalProvider::moveCursorToLineEnd() { }
void TerminalProvider::setCursorOffset(qsizetype offset) { }
void TerminalProvider::insertPrompt() { }
void TerminalProvider::toggleInsertMode() { }
void TerminalProvider::clearTerminal() { }
void TerminalProvider::replaceText(qsizetype position, qsizetype removed, const QString& inserted) { }
void TerminalProvider::notify() { }
