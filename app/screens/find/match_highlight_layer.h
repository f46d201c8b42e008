#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <utility>

#include "screens/terminal/terminal_overlay.h"

class ScreenSearch;

// Marks the find matches in sight over the terminal text: every match in one
// colour, the current one in another. It lies over the view's viewport and
// takes no input; the view's own drawing is left as it is.
class MatchHighlightLayer : public TerminalOverlay {
    Q_OBJECT

public:
    static constexpr QRgb matchColor = 0x66FFEB3B;   // yellow at 40 %
    static constexpr QRgb currentColor = 0x99FF9800; // orange at 60 %

    MatchHighlightLayer(TerminalView* view, ScreenSearch* search);

    // The rectangles of the matches in sight, in the layer's coordinates,
    // with whether each belongs to the current match.
    QList<std::pair<QRectF, bool>> visibleMatchRects() const;
    // Those within `area` (layer coordinates): only the matches between the
    // area's edges are worked out.
    QList<std::pair<QRectF, bool>> visibleMatchRects(const QRectF& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void follow() override;

private:
    QPointer<ScreenSearch> m_search;
    QList<std::pair<QRectF, bool>> m_painted; // the marks shown, for repainting changes only
};
