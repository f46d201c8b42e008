/*
 * Holds a mouse selection as a buffer range, which knows only a start and an end, and keeps the
 * drag direction beside it in m_backward. The ends last handed out are stored in m_reported. Both
 * set() and textChanged() measure against them, and their result tells a caller whether the ends
 * differ.
 */
#include "view/terminal_view_selection.h"

#include <algorithm>

namespace {

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

std::optional<TerminalViewSelection::Ends> TerminalViewSelection::ends() const {
    if (!m_range.isValid())
        return std::nullopt;
    const qsizetype start = m_range.start();
    const qsizetype end = m_range.end();
    return m_backward ? Ends{end, start} : Ends{start, end};
}

std::optional<TerminalViewSelection::Ends> TerminalViewSelection::ordered() const {
    if (!m_range.isValid())
        return std::nullopt;
    return Ends{m_range.start(), m_range.end()};
}

bool TerminalViewSelection::set(const TerminalBuffer& buffer, std::optional<Ends> ends) {
    // Both comparisons are needed: if an edit has moved a selection reported as {3, 7} to {5, 9},
    // asking for {3, 7} again must still build a new range.
    if (ends == m_reported && ends == this->ends())
        return false;
    m_range = ends ? buffer.addRange(std::min(ends->first, ends->second),
                                     std::max(ends->first, ends->second))
                   : TerminalBuffer::Range();
    m_backward = ends && ends->first > ends->second;
    m_reported = this->ends();
    return true;
}

bool TerminalViewSelection::textChanged() {
    if (m_reported && m_reported->first == m_reported->second)
        m_range = TerminalBuffer::Range();
    const std::optional<Ends> now = ends();
    if (now == m_reported)
        return false;
    m_reported = now;
    return true;
}

// In "ab  cd" offset 2 touches the end of a word and gives {0, 2}, while offset 3 has blanks on
// both sides and gives the empty {3, 3}.
TerminalViewSelection::Ends TerminalViewSelection::wordAround(QStringView text, qsizetype offset) {
    qsizetype start = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype end = start;
    while (start > 0 && isWordCharacter(text[start - 1]))
        --start;
    while (end < text.size() && isWordCharacter(text[end]))
        ++end;
    return {start, end};
}
