#include "screens/terminal/tool_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "style/icons.h"

namespace {

constexpr int glyphSize = 12;
constexpr int labelSize = 11;
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 6;
constexpr int gap = 4;
constexpr qreal radius = 4;

// Shared by sizeHint and paintEvent, so the measured width matches the drawn text.
QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(labelSize);
    return font;
}

} // namespace

ToolButton::ToolButton(QString icon, QString label, std::function<void()> action, bool isPrimary,
                       QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_isPrimary(isPrimary) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(label);
    setAccessibleName(label);
    setAction(std::move(action));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            // A copy: the action may replace this button's action while it runs.
            auto action = m_action;
            action();
        }
    });
}

void ToolButton::setLabel(const QString& label) {
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    // The width depends on the label, so the layout has to ask for the size hint again.
    updateGeometry();
}

void ToolButton::setAction(std::function<void()> action) {
    m_action = std::move(action);
    // Tests the member, since the parameter has been moved from.
    setEnabled(static_cast<bool>(m_action));
}

QColor ToolButton::foreground() const {
    if (!isEnabled())
        return QColor::fromRgba(disabledColor);
    return QColor::fromRgba(m_isPrimary ? primaryColor : normalColor);
}

QSize ToolButton::sizeHint() const {
    const QFontMetrics metrics(labelFont(font()));
    // A label 40 pixels wide gives 16 + 12 + 4 + 40 = 72.
    const int width = horizontalPadding * 2 + glyphSize + gap + metrics.horizontalAdvance(text());
    const int height = verticalPadding * 2 + std::max(glyphSize, metrics.height());
    return {width, height};
}

void ToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one-pixel focus outline falls on whole pixels and stays
    // inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && (isDown() || underMouse())) {
        QColor ink = foreground();
        // Replaces the colour's own alpha, so primary and normal buttons get a tint of equal
        // strength, stronger while pressed.
        ink.setAlpha(isDown() ? 46 : 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(area, radius, radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, radius, radius);
    }

    const QColor color = foreground();
    const QFont font = labelFont(this->font());
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const int contentWidth = glyphSize + gap + textWidth;
    // Glyph, gap and label are centred as one block: 56 pixels of content in a width of 92 start
    // at 18.
    const int left = (width() - contentWidth) / 2;
    painter.setPen(color);
    painter.setFont(Icons::font(glyphSize));
    painter.drawText(QRect(left, 0, glyphSize, height()), Qt::AlignCenter, Icons::glyph(m_icon));
    painter.setFont(font);
    painter.drawText(QRect(left + glyphSize + gap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
