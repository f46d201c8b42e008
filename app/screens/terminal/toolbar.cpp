#include "screens/terminal/toolbar.h"

#include <QPainter>

#include "style/fonts.h"

namespace {

constexpr int promptSize = 18;
constexpr qreal promptRadius = 6;

} // namespace

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toolbar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Toolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(bandColor));
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(borderColor));
}

Toolbar::PromptButton::PromptButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(QStringLiteral(">"));
    setFont(Fonts::terminalFont(promptSize, QFont::Bold));
}

QColor Toolbar::PromptButton::foreground() const {
    return QColor::fromRgba(isEnabled() ? enabledColor : disabledColor);
}

QSize Toolbar::PromptButton::sizeHint() const {
    return {36, 32};
}

void Toolbar::PromptButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 188, 212, isDown() ? 60 : 28));
        painter.drawRoundedRect(area, promptRadius, promptRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, promptRadius, promptRadius);
    }
    painter.setPen(foreground());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
