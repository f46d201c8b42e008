// Placeholder bodies, replaced by the commands work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "providers/terminal_provider.h"

QCoro::Task<void> TerminalProvider::sendCommand() { co_return; }
void TerminalProvider::clearHistory() { }
void TerminalProvider::appendContent(const QString& text) { }
void TerminalProvider::appendResponseText(const QString& text, bool wrap) { }
void TerminalProvider::appendPrompt() { }
void TerminalProvider::appendRawContent(const QString& text) { }
void TerminalProvider::bumpScrollToCursor() { }
void TerminalProvider::recordHistory(const QString& command) { }
