// Placeholder bodies, replaced by the connection work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "providers/terminal_provider.h"

void TerminalProvider::setConnectionParams(const QString& host, qint64 port, const QString& username,
               const QString& password, bool ssl) { }
QCoro::Task<bool> TerminalProvider::connect() { co_return bool{}; }
QCoro::Task<void> TerminalProvider::disconnect() { co_return; }
