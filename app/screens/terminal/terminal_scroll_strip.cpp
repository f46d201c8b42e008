/*
 * Lays out a thin horizontal scroll bar under the terminal text and couples it to the view's own
 * bar. Range and steps flow one way, from the controller to the strip, while the value flows both
 * ways.
 */
#include "screens/terminal/terminal_scroll_strip.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Track and thumb stay visible even when every line fits: the text can
// always be moved a little.
const char* const kBarStyle = R"(
QScrollBar:horizontal {
    height: 6px; margin: 0; border: none; border-radius: 3px;
    background: rgba(255, 255, 255, 31);
}
QScrollBar::handle:horizontal {
    min-width: 24px; border-radius: 3px; background: rgba(255, 255, 255, 102);
}
QScrollBar::handle:horizontal:hover, QScrollBar::handle:horizontal:pressed {
    background: rgba(255, 255, 255, 153);
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    width: 0; border: none; background: none;
}
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
)";

} // namespace

TerminalScrollStrip::TerminalScrollStrip(QScrollBar* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("terminalHorizontalScrollStrip"));
    setFixedHeight(stripHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideInset, 0, sideInset, bottomInset);
    layout->setSpacing(0);
    // Pushes the bar down: of the 14 pixels, 4 are the bottom inset and 6 the bar, which leaves 4
    // above it.
    layout->addStretch(1);

    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setObjectName(QStringLiteral("terminalHorizontalScrollBar"));
    m_bar->setFixedHeight(barThickness);
    m_bar->setStyleSheet(QString::fromLatin1(kBarStyle));
    m_bar->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_bar);

    if (!controller) {
        return;
    }
    // The range must come before the value, because setValue clamps to the range in force.
    followRange();
    m_bar->setValue(controller->value());
    connect(controller, &QScrollBar::rangeChanged, this, [this] { followRange(); });
    // The two value connections do not loop: QScrollBar emits valueChanged just when the value
    // really changes.
    connect(controller, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, controller, &QScrollBar::setValue);
}

void TerminalScrollStrip::followRange() {
    // The controller belongs to the view and may be destroyed first, which clears the pointer.
    if (!m_controller) {
        return;
    }
    m_bar->setPageStep(m_controller->pageStep());
    m_bar->setSingleStep(m_controller->singleStep());
    m_bar->setRange(m_controller->minimum(), m_controller->maximum());
}
