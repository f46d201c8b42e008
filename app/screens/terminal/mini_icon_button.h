#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

// A small icon button of the app bar: a 14-pixel glyph on a rounded ink area, with a tooltip.
class MiniIconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int glyphSize = 14;
    static constexpr QRgb defaultIconColor = 0xFFE0E0E0;
    static constexpr QRgb disabledIconColor = 0xFF757575;

    explicit MiniIconButton(QWidget* parent = nullptr);

    // Sets everything the button shows and does; a null onTap leaves it inert.
    void configure(bool enabled, const QString& icon, std::function<void()> onTap,
                   const QString& tooltip, std::optional<QColor> iconColor = std::nullopt);

    QString iconName() const { return m_iconName; }
    // The colour the glyph is drawn in right now.
    QColor effectiveIconColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconName;
    std::optional<QColor> m_iconColor;
    std::function<void()> m_onTap;
};
