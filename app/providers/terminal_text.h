#pragma once

#include <QString>

// Pure text functions of the session model, internal to the providers module.
namespace terminal_text {

QString normalizeLineBreaks(const QString& text);
QString wrapAt80(const QString& text);
QString primaryCommandToken(const QString& command);
bool shouldApplyAvColumnWrap(const QString& command);
QString normalizeHost(const QString& text);

} // namespace terminal_text
