#pragma once

#include <QAbstractButton>
#include <QSpinBox>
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

    // "人数": the seats a tapped class code sells, 1 to 9.
    class SeatsBox : public QWidget {
    public:
        explicit SeatsBox(QWidget* parent = nullptr);
        QSpinBox* spinBox() const { return m_spin; }

    private:
        QSpinBox* m_spin;
    };

    explicit Toolbar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
