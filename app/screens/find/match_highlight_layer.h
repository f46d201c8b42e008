#pragma once

#include <QPointer>
#include <QWidget>

class ScreenSearch;
class TerminalView;

// Marks the find matches in sight over the terminal text: every match in one
// colour, the current one in another. It lies over the view's viewport and
// takes no input; the view's own drawing is left as it is.
class MatchHighlightLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb matchColor = 0x66FFEB3B;   // yellow at 40 %
    static constexpr QRgb currentColor = 0x99FF9800; // orange at 60 %

    MatchHighlightLayer(TerminalView* view, ScreenSearch* search);

    // The rectangles of the matches in sight, in the layer's coordinates,
    // with whether each belongs to the current match.
    QList<std::pair<QRectF, bool>> visibleMatchRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<TerminalView> m_view;
    // Watched for its size; compared as a plain widget, since its events
    // also arrive while the view is being destroyed.
    QPointer<QWidget> m_viewport;
    QPointer<ScreenSearch> m_search;
};
