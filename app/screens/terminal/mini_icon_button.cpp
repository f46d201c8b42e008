/*
 * Shows one icon glyph as a button and runs a replaceable action on click. configure stores the
 * look and the action, the clicked handler calls the action, and paintEvent draws from the stored
 * state.
 */
#include "screens/terminal/mini_icon_button.h"

#include <QPainter>

#include "style/icons.h"

namespace {

constexpr int padding = 4;
constexpr qreal inkRadius = 4;

} // namespace

MiniIconButton::MiniIconButton(QWidget* parent) : QAbstractButton(parent) {
    // Tab reaches it, a click leaves the keyboard focus in the terminal input.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Has Qt repaint on pointer enter and leave, which the hover highlight needs.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) {
            // A copy: the action may reconfigure this button while it runs.
            auto onTap = m_onTap;
            onTap();
        }
    });
}

void MiniIconButton::configure(bool enabled, const QString& icon, std::function<void()> onTap,
                               const QString& tooltip, std::optional<QColor> iconColor) {
    // Replaced on every call, since std::function objects cannot be compared.
    m_onTap = std::move(onTap);
    // Must be worked out before the two members are overwritten below. The enabled state is not
    // part of it because setEnabled repaints by itself when it changes.
    const bool looksChanged = icon != m_iconName || iconColor != m_iconColor;
    m_iconName = icon;
    m_iconColor = iconColor;
    if (toolTip() != tooltip) {
        setToolTip(tooltip);
        // The button has no text, only a painted glyph, so the tooltip also names it for assistive
        // tools.
        setAccessibleName(tooltip);
    }
    setEnabled(enabled);
    if (looksChanged)
        update();
}

QColor MiniIconButton::effectiveIconColor() const {
    // Being disabled wins over a colour passed to configure.
    if (!isEnabled())
        return QColor::fromRgba(disabledIconColor);
    return m_iconColor.value_or(QColor::fromRgba(defaultIconColor));
}

QSize MiniIconButton::sizeHint() const {
    // 14 + 2 * 4 makes a 22-pixel square.
    return {glyphSize + 2 * padding, glyphSize + 2 * padding};
}

void MiniIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, isDown() ? 46 : 20));
        painter.drawRoundedRect(area, inkRadius, inkRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, inkRadius, inkRadius);
    }
    painter.setFont(Icons::font(glyphSize));
    painter.setPen(effectiveIconColor());
    painter.drawText(rect(), Qt::AlignCenter, Icons::glyph(m_iconName));
}
