#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QTimer;

// The main window's 70-pixel top band: the two-row title area at the left and the actions at
// the right; its parts are built by ScreenBars and follow the session model in front.
class AppBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 70;
    static constexpr QRgb background = 0xFF2D2D2D;

    // The 6 x 6 connection dot; green with a soft glow while connected, red otherwise.
    class StatusDot : public QWidget {
    public:
        static constexpr int dotSize = 6;
        static constexpr int glowRadius = 4;
        static constexpr QRgb connectedColor = 0xFF4CAF50;
        static constexpr QRgb disconnectedColor = 0xFFF44336;

        explicit StatusDot(QWidget* parent = nullptr);
        void setConnected(bool connected);
        bool isConnected() const { return m_connected; }
        QColor color() const;
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        bool m_connected = false;
    };

    // Commands waiting for their answers: a turning arc with their number,
    // hidden while there are none; the tooltip lists them, oldest first.
    class BusyIndicator : public QWidget {
    public:
        static constexpr QRgb color = 0xFFFF9800;
        static constexpr int arcSize = 10;

        explicit BusyIndicator(QWidget* parent = nullptr);
        void setPending(const QStringList& commands);
        qsizetype count() const { return m_commands.size(); }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QStringList m_commands;
        QTimer* m_spin = nullptr;
        int m_angle = 0; // in sixteenths of a degree, as QPainter takes it
    };

    // The outlined chip that names the language model, or asks for one.
    class ModelChip : public QAbstractButton {
    public:
        explicit ModelChip(QWidget* parent = nullptr);
        // A null onTap makes the chip inert (no pointer cursor, no focus).
        void configure(const QString& icon, const QString& text, QColor foreground, QColor border,
                       QColor fill, std::function<void()> onTap);
        QString iconName() const { return m_icon; }
        QColor foreground() const { return m_foreground; }
        QColor border() const { return m_border; }
        QColor fill() const { return m_fill; }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QString m_icon;
        QColor m_foreground;
        QColor m_border;
        QColor m_fill;
        std::function<void()> m_onTap;
    };

    // The assistant-mode switch with its label "AI"; the switch shows what setOn was given
    // last, a press only calls the toggle.
    class AiModeSwitch : public QAbstractButton {
    public:
        static constexpr QRgb onColor = 0xFF9C27B0;
        static constexpr QRgb offColor = 0xFF9E9E9E;

        AiModeSwitch(std::function<void()> onToggle, QWidget* parent = nullptr);
        void setOn(bool on);
        bool isOn() const { return isChecked(); }
        QColor labelColor() const;
        bool isLabelBold() const { return isOn(); }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;
        void nextCheckState() override;

    private:
        std::function<void()> m_onToggle;
    };

    explicit AppBar(QWidget* parent = nullptr);
    // The title on the left, the actions on the right; both made inside the bar.
    void place(QWidget* title, QWidget* actions);

protected:
    void paintEvent(QPaintEvent* event) override;
};
