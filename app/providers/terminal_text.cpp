// Placeholder bodies, replaced by the commands work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "providers/terminal_text.h"

namespace terminal_text {
QString normalizeLineBreaks(const QString& text) { return text; }
QString wrapAt80(const QString& text) { return text; }
QString primaryCommandToken(const QString& command) { return command; }
bool shouldApplyAvColumnWrap(const QString& command) { return false; }
QString normalizeHost(const QString& text) { return text; }
} // namespace terminal_text
