#pragma once

#include <QString>
#include <optional>

// Pure text functions of the session model, internal to the providers module.
namespace terminal_text {

QString normalizeLineBreaks(const QString& text);
QString wrapAt80(const QString& text);
QString primaryCommandToken(const QString& command);
bool shouldApplyAvColumnWrap(const QString& command);
// A command's answer as the screen shows it: cut at 80 columns for AV, its
// line breaks made line feeds.
QString answerAsShown(const QString& text, const QString& command);
QString normalizeHost(const QString& text);
// A gateway's failure message, or `fallback` when it gave none (or an empty one).
QString messageOr(const std::optional<QString>& message, const QString& fallback);

} // namespace terminal_text
