#pragma once

#include <QtGlobal>

// The sizes of the terminal text at one font size. Rows are 1.5 times the
// font size high and the cursor bar keeps the 18 px it has at 13 px, so the
// default size gives the screen's fixed look.
struct TerminalMetrics {
    static constexpr int defaultFontPixels = 13;
    static constexpr int minimumFontPixels = 8;
    static constexpr int maximumFontPixels = 32;

    int fontPixels = defaultFontPixels;

    constexpr qreal lineHeight() const { return qreal(fontPixels) * 1.5; }
    constexpr qreal cursorBarHeight() const { return qreal(fontPixels) * 18 / 13; }
    // A selected or matched line feed shows as a box this wide.
    constexpr qreal lineFeedWidth() const { return qreal(fontPixels) / 2; }

    friend constexpr bool operator==(const TerminalMetrics&, const TerminalMetrics&) = default;
};
