// Placeholder bodies, replaced by the assistant work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "providers/terminal_provider.h"

QCoro::Task<void> TerminalProvider::sendChatMessage(QString message) { co_return; }
QCoro::Task<void> TerminalProvider::sendDirectCommand(QString command) { co_return; }
void TerminalProvider::toggleAiMode() { }
