#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;
class TerminalView;

// The keyboard focus of the terminal view and the cursor's blink. A view
// without the keys (the other one of two side by side) draws its cursor
// dimmer, blinking as it would.
class TerminalFocus : public QObject {
    Q_OBJECT

public:
    // The cursor's brightness, as a share of the blink's, while the view does not have the keys.
    static constexpr qreal inactiveBrightness = 0.35;

    TerminalFocus(TerminalView* view, QObject* parent);

    // Gives the keyboard focus back to the terminal view and restarts the blink.
    void ensureFocus();
    // The terminal view whose focus this keeps.
    QWidget* view() const;
    // The bar fades in once and then stays visible.
    void restartCursorBlink();

private:
    void showCursor();

    QPointer<TerminalView> m_view;
    QVariantAnimation* m_cursorBlinkController = nullptr;
};
