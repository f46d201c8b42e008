#include "screens/terminal/toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "style/fonts.h"

namespace {

constexpr int promptSize = 18;
constexpr qreal promptRadius = 6;

} // namespace

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toolbar"));
    // Qt does not clear the background for this widget, so paintEvent must cover its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Toolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(bandColor));
    // Drawn after the band, over its last pixel row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(borderColor));
}

Toolbar::SeatsBox::SeatsBox(QWidget* parent) : QWidget(parent), m_spin(new QSpinBox(this)) {
    setObjectName(QStringLiteral("seatsBox"));
    auto* label = new QLabel(tr("人数"), this);
    label->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    label->setBuddy(m_spin);
    m_spin->setObjectName(QStringLiteral("seatsSpinBox"));
    m_spin->setRange(1, 9);
    m_spin->setAccessibleName(tr("人数"));
    m_spin->setToolTip(tr("点击舱位代码订座时的人数（1 到 9）"));
    m_spin->setAlignment(Qt::AlignCenter);
    m_spin->setStyleSheet(QStringLiteral("QSpinBox { color: #00FF00; background: #1E1E1E; "
                                         "border: 1px solid #4D9E9E9E; padding: 1px 2px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(label);
    row->addWidget(m_spin);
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

// A fixed size that does not depend on the font.
QSize Toolbar::PromptButton::sizeHint() const {
    return {36, 32};
}

void Toolbar::PromptButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the focus outline sharp and within the button.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        // A pressed button is tinted more strongly than a hovered one; a disabled one gets no
        // tint.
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
