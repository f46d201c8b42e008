#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "screens/terminal/terminal_screen.h"

// One work area's place in the window: its screen inside a thin frame, which
// shows which of two areas side by side has the focus.
class AreaPane : public QWidget {
    Q_OBJECT

public:
    AreaPane(int areaId, TerminalScreen* screen, QWidget* parent = nullptr);

    int areaId() const { return m_areaId; }
    TerminalScreen* screen() const { return m_screen; }
    // Hands the screen on (its new parent takes it); the pane is then empty.
    TerminalScreen* releaseScreen();

    // `framed`: two areas are shown; `focused`: this one has the focus, drawn
    // in `accent`.
    void setMarks(bool framed, bool focused, const QColor& accent);
    bool isFocusedArea() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_areaId;
    QPointer<TerminalScreen> m_screen;
    bool m_framed = false;
    bool m_focused = false;
    QColor m_accent;
};
