/*
 * Counts lines per distinct width in a sorted vector, so the widest is the last entry. Entries are
 * matched by exact equality, so a line must be removed with the same float it was added with. Both
 * add and remove ignore widths below the floor, which rises when an entry is dropped and is
 * lowered only by clear.
 */
#include "view/terminal_widest_lines.h"

#include <algorithm>

namespace {

auto lowerBound(auto& widths, float width) {
    return std::lower_bound(widths.begin(), widths.end(), width,
                            [](const auto& entry, float w) { return entry.width < w; });
}

} // namespace

void TerminalWidestLines::clear() {
    m_widths.clear();
    m_floor = -std::numeric_limits<float>::infinity();
    m_lost = false;
}

void TerminalWidestLines::add(float width) {
    if (width < m_floor) {
        return;
    }
    const auto at = lowerBound(m_widths, width);
    if (at != m_widths.end() && at->width == width) {
        ++at->lines;
        return;
    }
    m_widths.insert(at, Width{width, 1});
    if (m_widths.size() > capacity) {
        // Lines of the narrowest width are no longer counted.
        m_widths.erase(m_widths.begin());
        // The floor stays even if entries go later, as lines below it went uncounted.
        m_floor = m_widths.front().width;
    }
}

void TerminalWidestLines::remove(float width) {
    if (width < m_floor) {
        return;
    }
    const auto at = lowerBound(m_widths, width);
    if (at == m_widths.end() || at->width != width) {
        // The counts no longer fit the lines, so widest gives nullopt until clear.
        m_lost = true;
        return;
    }
    if (--at->lines == 0) {
        m_widths.erase(at);
    }
}

std::optional<float> TerminalWidestLines::widest() const {
    if (m_lost) {
        return std::nullopt;
    }
    if (!m_widths.empty()) {
        return m_widths.back().width;
    }
    // Nothing counted: no line at all, unless narrower ones went uncounted.
    return m_floor == -std::numeric_limits<float>::infinity() ? std::optional(0.0f) : std::nullopt;
}
