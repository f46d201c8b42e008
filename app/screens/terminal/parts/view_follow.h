#pragma once

#include <QObject>
#include <QPointer>

class KeyMap;
class QVariantAnimation;
class QWidget;
class ScrollbackLimit;
class TerminalProvider;
class TerminalView;
class TerminalZoom;

// Keeps the terminal view on the cursor (the scroll that follows commands
// and output), at the font size the zoom keeps, and the model within the
// scrollback limit the operator chose.
class ViewFollow : public QObject {
    Q_OBJECT

public:
    // `frameProbe` marks the next frame; carries out the key map's zoom commands.
    ViewFollow(TerminalProvider* model, TerminalView* view, QWidget* frameProbe, KeyMap* keys,
               QObject* parent);

    // After the next frame: the cursor's line to 35 % of the height.
    void scrollCursorToComfort();
    // After the next frame: the cursor's line to half the height, then sideways.
    void scrollCursorToComfortAfterCommand();
    void doScrollCursorToComfort(double fraction);
    void scrollHorizontalToShowCursor();
    TerminalZoom* terminalZoom() const { return m_terminalZoom; }
    ScrollbackLimit* scrollbackLimit() const { return m_scrollbackLimit; }

private:
    QPointer<TerminalProvider> m_model;
    QPointer<TerminalView> m_view;
    QPointer<QWidget> m_frameProbe;
    TerminalZoom* m_terminalZoom = nullptr;
    ScrollbackLimit* m_scrollbackLimit = nullptr;
    QPointer<QVariantAnimation> m_verticalScrollAnimation;
    QPointer<QVariantAnimation> m_horizontalScrollAnimation;
};
