/*
 * Wraps a terminal screen in a widget that leaves a margin round it and paints a frame into that
 * margin. setMarks() changes the margin together with the state that paintEvent() reads, so the
 * strips do not lie under the screen.
 */
#include "areas/area_pane.h"

#include <QPainter>
#include <QVBoxLayout>

#include "screens/terminal/terminal_screen.h"

namespace {

constexpr int kFrame = 2;
constexpr QRgb kQuietFrame = 0xFF3A3A3A;

} // namespace

AreaPane::AreaPane(int areaId, TerminalScreen* screen, QWidget* parent)
    : QWidget(parent), m_areaId(areaId), m_screen(screen) {
    setObjectName(QStringLiteral("areaPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(screen);
    screen->show();
}

TerminalScreen* AreaPane::releaseScreen() {
    // Leaving the layout does not change the screen's parent: until it gets a new one, deleting
    // the pane would delete the screen too.
    TerminalScreen* screen = m_screen;
    if (screen)
        layout()->removeWidget(screen);
    m_screen = nullptr;
    return screen;
}

void AreaPane::setMarks(bool framed, bool focused, const QColor& accent) {
    if (framed == m_framed && focused == m_focused && accent == m_accent)
        return;
    m_framed = framed;
    m_focused = focused;
    m_accent = accent;
    const int margin = framed ? kFrame : 0;
    layout()->setContentsMargins(margin, margin, margin, margin);
    update();
}

void AreaPane::paintEvent(QPaintEvent*) {
    if (!m_framed)
        return;
    QPainter painter(this);
    const QColor colour = m_focused ? m_accent : QColor::fromRgba(kQuietFrame);
    const QRect all = rect();
    // The frame only: the screen paints everything inside it.
    painter.fillRect(QRect(all.left(), all.top(), all.width(), kFrame), colour);
    // QRect::bottom() is top + height - 1, so in a pane 100 high the strip starts at 99 - 2 + 1 =
    // 98 and covers rows 98 and 99.
    painter.fillRect(QRect(all.left(), all.bottom() - kFrame + 1, all.width(), kFrame), colour);
    painter.fillRect(QRect(all.left(), all.top(), kFrame, all.height()), colour);
    painter.fillRect(QRect(all.right() - kFrame + 1, all.top(), kFrame, all.height()), colour);
}
