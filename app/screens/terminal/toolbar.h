#pragma once

#include <QAbstractButton>
#include <QWidget>

// The band below the app bar that carries the prompt, history, shortcut, line-feed and send
// buttons; its contents are added by ScreenBars.
class Toolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb bandColor = 0xFF2D2D2D;
    static constexpr QRgb borderColor = 0x4D9E9E9E; // grey at 30 %

    // The ">" button: the prompt glyph in the terminal font on a rounded ink area.
    class PromptButton : public QAbstractButton {
    public:
        static constexpr QRgb enabledColor = 0xFF00BCD4;
        static constexpr QRgb disabledColor = 0xFF9E9E9E;

        explicit PromptButton(QWidget* parent = nullptr);
        QColor foreground() const;
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    explicit Toolbar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
