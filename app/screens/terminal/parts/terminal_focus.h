#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class TerminalView;

// The keyboard focus of the terminal view and the cursor's blink.
class TerminalFocus : public QObject {
    Q_OBJECT

public:
    TerminalFocus(TerminalView* view, QObject* parent);

    // Gives the keyboard focus back to the terminal view and restarts the blink.
    void ensureFocus();
    // The bar fades in once and then stays visible.
    void restartCursorBlink();

private:
    QPointer<TerminalView> m_view;
    QVariantAnimation* m_cursorBlinkController = nullptr;
};
