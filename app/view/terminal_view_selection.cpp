#include "view/terminal_view_selection.h"

#include <algorithm>

namespace {

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

std::optional<TerminalViewSelection::Ends> TerminalViewSelection::ordered() const {
    if (!m_ends)
        return std::nullopt;
    return Ends{std::min(m_ends->first, m_ends->second), std::max(m_ends->first, m_ends->second)};
}

bool TerminalViewSelection::set(std::optional<Ends> ends) {
    if (ends == m_ends)
        return false;
    m_ends = ends;
    return true;
}

bool TerminalViewSelection::followEdits(const std::optional<QList<TerminalBuffer::Edit>>& edits) {
    if (!m_ends)
        return false;
    // A click's collapsed selection only placed the cursor; an edit ends it.
    if (!edits || m_ends->first == m_ends->second)
        return set(std::nullopt); // or where the characters went is unknown
    const bool forward = m_ends->first <= m_ends->second;
    auto [start, end] = *ordered();
    for (const TerminalBuffer::Edit& edit : *edits) {
        const qsizetype removedEnd = edit.position + edit.removed;
        if (edit.removed > 0 && edit.position < end && removedEnd > start)
            return set(std::nullopt); // its characters are gone
        const qsizetype shift = edit.inserted - edit.removed;
        if (removedEnd <= start) {
            start += shift;
            end += shift;
        } else if (edit.position < end) {
            end += edit.inserted; // typed inside the selection
        }
    }
    return set(forward ? Ends{start, end} : Ends{end, start});
}

TerminalViewSelection::Ends TerminalViewSelection::wordAround(QStringView text, qsizetype offset) {
    qsizetype start = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype end = start;
    while (start > 0 && isWordCharacter(text[start - 1]))
        --start;
    while (end < text.size() && isWordCharacter(text[end]))
        ++end;
    return {start, end};
}
