#pragma once

// The widest line widths of a text and how many lines have each, so that the
// widest width stays known through edits without a look at every line.
//
// It keeps the widest `capacity` widths, and counts every line at least as
// wide as the narrowest of them; once the last of them has gone, it asks for
// the lines to be counted again.

#include <QtGlobal>
#include <limits>
#include <optional>
#include <vector>

class TerminalWidestLines {
public:
    static constexpr std::size_t capacity = 64;

    // Counts no line.
    void clear();
    void add(float width);
    void remove(float width);
    // The widest width (0 for no line); nullopt when the lines must be
    // cleared and added again to tell it.
    std::optional<float> widest() const;

private:
    struct Width {
        float width = 0;
        qsizetype lines = 0;
    };
    std::vector<Width> m_widths; // narrowest first
    // Every line at least this wide is counted; narrower ones may not be.
    float m_floor = -std::numeric_limits<float>::infinity();
    bool m_lost = false; // a removed width was not counted
};
