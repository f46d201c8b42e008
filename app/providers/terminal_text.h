#pragma once

#include <QString>
#include <optional>

// Pure text functions of the session model, internal to the providers module.
namespace terminal_text {

QString normalizeLineBreaks(const QString& text);
QString wrapAt80(const QString& text);
QString primaryCommandToken(const QString& command);
bool shouldApplyAvColumnWrap(const QString& command);
QString normalizeHost(const QString& text);
// The ">" that begins a line (at offset 0 or behind a line feed), nearest
// before `end`; -1 when there is none.
qsizetype promptBefore(const QString& text, qsizetype end);
// Keeps `anchor`, an offset into the text, on its character across one edit
// (`removed` code units at `position` replaced by `inserted`); -1 once that
// character itself was removed or replaced. A negative anchor stays as it is.
void followEdit(qsizetype& anchor, qsizetype position, qsizetype removed, qsizetype inserted);
// A gateway's failure message, or `fallback` when it gave none (or an empty one).
QString messageOr(const std::optional<QString>& message, const QString& fallback);

} // namespace terminal_text
