#pragma once

// The strip below the terminal text holding its horizontal scroll bar: a
// thin bar with track and thumb always shown, bound to the view's position.

#include <QPointer>
#include <QWidget>

class QScrollBar;

class TerminalScrollStrip : public QWidget {
    Q_OBJECT

public:
    // `controller` is the view's horizontal position; the strip's own bar
    // follows it and moves it.
    explicit TerminalScrollStrip(QScrollBar* controller, QWidget* parent = nullptr);

    QScrollBar* scrollBar() const { return m_bar; }

    static constexpr int stripHeight = 14;
    static constexpr int sideInset = 12;
    static constexpr int bottomInset = 4;
    static constexpr int barThickness = 6;

private:
    void followRange();

    QPointer<QScrollBar> m_controller;
    QScrollBar* m_bar = nullptr;
};
