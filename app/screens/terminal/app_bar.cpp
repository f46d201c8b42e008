/*
 * Draws the terminal screen's top band and its small indicators by hand with QPainter. Callers
 * push state in through setters such as setPending, setConnected, configure and setOn, and the
 * paint handlers read that stored state later, when Qt asks for a repaint. The setters return
 * early or do nothing when nothing visible changed, so they can be called on every model change at
 * little cost. Clicks travel the other way, through the std::function callbacks given to the chip
 * and the switch. Text is measured in sizeHint with the same pixel sizes it is painted in, so the
 * two must be changed together.
 */
#include "screens/terminal/app_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <algorithm>

#include "style/icons.h"

namespace {

constexpr int chipIconSize = 12;
constexpr int chipTextSize = 11;
constexpr int chipPadding = 6;
constexpr int chipGap = 3;
constexpr qreal chipRadius = 8;

constexpr int busyTextSize = 11;
constexpr int busyGap = 4;
constexpr int busyStepMs = 80;
// QPainter counts angles in sixteenths of a degree, so a step is 480 units; twelve steps of 80 ms
// make one turn in 960 ms.
constexpr int busyStep = 30 * 16; // 30 degrees per step

constexpr int switchWidth = 28;
constexpr int switchHeight = 16;
constexpr int switchLabelGap = 4;
constexpr int switchLabelSize = 11;

// Leaves its own pen and an empty brush on the painter, so callers set theirs again before drawing
// anything else.
void drawFocusFrame(QPainter& painter, const QRectF& area, qreal radius) {
    painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, radius, radius);
}

// Works on a copy, so the widget's own font, and with it the base for the next call, stays as it
// was.
QFont pixelFont(const QFont& base, int pixelSize, bool bold = false) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

AppBar::AppBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBar"));
    // Qt then skips erasing the background, which obliges paintEvent to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 8, 4);
    layout->setSpacing(8);
}

void AppBar::place(QWidget* title, QWidget* actions) {
    // The cast holds because the constructor installs a QHBoxLayout; a different layout there
    // would break it. The title's stretch of 1 gives it the spare width and pushes the actions to
    // the right edge.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(title, 1);
    row->addWidget(actions, 0, Qt::AlignVCenter);
}

void AppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(background));
}

// ---- busy indicator ------------------------------------------------------------

AppBar::BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), m_spin(new QTimer(this)) {
    setObjectName(QStringLiteral("busyIndicator"));
    m_spin->setInterval(busyStepMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // Counting down turns the arc clockwise, as positive angles run counter-clockwise in
        // QPainter. The remainder keeps the sign, so the angle stays between -5280 and 0 and never
        // overflows.
        m_angle = (m_angle - busyStep) % (360 * 16);
        update();
    });
    // Needed here because setPending returns early for an empty list while m_commands is still
    // empty, and so would not hide the widget at the start.
    hide();
}

void AppBar::BusyIndicator::setPending(const QStringList& commands) {
    if (commands == m_commands)
        return;
    m_commands = commands;
    const bool busy = !commands.isEmpty();
    setVisible(busy);
    // A running timer is left alone: starting it again would restart its 80 ms interval, and
    // commands changing faster than that would hold the arc still.
    if (busy && !m_spin->isActive())
        m_spin->start();
    else if (!busy)
        m_spin->stop();
    setToolTip(busy ? tr("等待返回的命令：\n") + commands.join(QLatin1Char('\n')) : QString());
    setAccessibleName(tr("执行中 %1").arg(commands.size()));
    // The number may have gained or lost a digit, from 9 to 10 for example, so the layout has to
    // ask for sizeHint again.
    updateGeometry();
    update();
}

QSize AppBar::BusyIndicator::sizeHint() const {
    const QFontMetrics metrics(pixelFont(font(), busyTextSize, true));
    return {arcSize + busyGap + metrics.horizontalAdvance(QString::number(m_commands.size())) + 2,
            std::max(arcSize, metrics.height())};
}

void AppBar::BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = QColor::fromRgba(color);
    // The pen is 2 wide and straddles the line, so the rectangle is inset by 1: an 8-pixel box
    // whose stroke fills the full 10 pixels of arcSize. The 270-degree sweep below leaves a
    // quarter open, which makes the turning visible.
    const QRectF arc(1, (height() - arcSize) / 2.0 + 1, arcSize - 2, arcSize - 2);
    painter.setPen(QPen(tint, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(arc, m_angle, 270 * 16);
    painter.setFont(pixelFont(font(), busyTextSize, true));
    painter.drawText(QRectF(arcSize + busyGap, 0, width() - arcSize - busyGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_commands.size()));
}

// ---- status dot ------------------------------------------------------------

AppBar::StatusDot::StatusDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusDot"));
    setFixedSize(sizeHint());
}

void AppBar::StatusDot::setConnected(bool connected) {
    if (connected == m_connected)
        return;
    m_connected = connected;
    update();
}

QColor AppBar::StatusDot::color() const {
    return QColor::fromRgba(m_connected ? connectedColor : disconnectedColor);
}

QSize AppBar::StatusDot::sizeHint() const {
    // Room for the glow around the dot.
    const int side = dotSize + 2 * glowRadius;
    return {side, side};
}

void AppBar::StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal dotRadius = dotSize / 2.0;
    painter.setPen(Qt::NoPen);
    if (m_connected) {
        QColor glow = color();
        glow.setAlphaF(0.5);
        // The same hue at zero alpha, so the glow fades out without shifting towards another
        // colour.
        QColor clear = glow;
        clear.setAlpha(0);
        const qreal outer = dotRadius + glowRadius;
        QRadialGradient gradient(centre, outer);
        gradient.setColorAt(0, glow);
        // The glow keeps its strength up to the dot's edge and fades only beyond it: with radii 3
        // and 7 this stop lies at 3/7, about 0.43.
        gradient.setColorAt(dotRadius / outer, glow);
        gradient.setColorAt(1, clear);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, outer, outer);
    }
    painter.setBrush(color());
    painter.drawEllipse(centre, dotRadius, dotRadius);
}

// ---- model chip --------------------------------------------------------------

AppBar::ModelChip::ModelChip(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("modelChip"));
    // Makes Qt repaint the chip when the pointer enters or leaves; the highlight in paintEvent
    // depends on underMouse.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) {
            // Runs a copy, since the action may call configure and replace m_onTap while it is
            // still executing.
            auto onTap = m_onTap;
            onTap();
        }
    });
}

void AppBar::ModelChip::configure(const QString& icon, const QString& text, QColor foreground,
                                  QColor border, QColor fill, std::function<void()> onTap) {
    // Read before the move below, after which onTap no longer has a dependable value.
    const bool tappable = static_cast<bool>(onTap);
    // Stored ahead of the early return because std::function objects cannot be compared: a new
    // action must take effect even when the chip looks the same. The focus policy doubles as the
    // record of whether the chip was tappable before.
    m_onTap = std::move(onTap);
    if (icon == m_icon && text == this->text() && foreground == m_foreground &&
        border == m_border && fill == m_fill && tappable == (focusPolicy() != Qt::NoFocus))
        return;
    m_icon = icon;
    m_foreground = foreground;
    m_border = border;
    m_fill = fill;
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

QSize AppBar::ModelChip::sizeHint() const {
    const QFontMetrics metrics(pixelFont(font(), chipTextSize));
    return {chipPadding * 2 + chipIconSize + chipGap + metrics.horizontalAdvance(text()),
            std::max(chipIconSize, metrics.height()) + 4};
}

void AppBar::ModelChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the 1-pixel outline on pixel centres, so it is not cut off
    // at the widget's edge.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(area, chipRadius, chipRadius);
    // An inert chip gets no highlight; a tappable one gets a wash of its own text colour, twice as
    // strong while pressed.
    if (m_onTap && (isDown() || underMouse())) {
        QColor ink = m_foreground;
        ink.setAlpha(isDown() ? 50 : 25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(area, chipRadius, chipRadius);
    }
    if (hasFocus())
        drawFocusFrame(painter, area, chipRadius);

    const QFont textFont = pixelFont(font(), chipTextSize);
    painter.setPen(m_foreground);
    painter.setFont(Icons::font(chipIconSize));
    painter.drawText(QRect(chipPadding, 0, chipIconSize, height()), Qt::AlignCenter,
                     Icons::glyph(m_icon));
    painter.setFont(textFont);
    const int textLeft = chipPadding + chipIconSize + chipGap;
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- assistant-mode switch ---------------------------------------------------

AppBar::AiModeSwitch::AiModeSwitch(std::function<void()> onToggle, QWidget* parent)
    : QAbstractButton(parent), m_onToggle(std::move(onToggle)) {
    setObjectName(QStringLiteral("aiModeSwitch"));
    setCheckable(true);
    setText(QStringLiteral("AI"));
    setAccessibleName(QStringLiteral("AI"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AppBar::AiModeSwitch::setOn(bool on) {
    // setChecked does not go through nextCheckState, so showing the model's mode here cannot
    // trigger the toggle callback again.
    if (on != isChecked())
        setChecked(on);
}

// QAbstractButton calls this on a click, and its own version would flip the checked state. Here
// the state is left alone until setOn is called, so the switch does not move if the callback
// changes nothing.
void AppBar::AiModeSwitch::nextCheckState() {
    // The model owns the mode; the switch shows it once the model has flipped it.
    if (m_onToggle)
        m_onToggle();
}

QColor AppBar::AiModeSwitch::labelColor() const {
    return QColor::fromRgba(isOn() ? onColor : offColor);
}

QSize AppBar::AiModeSwitch::sizeHint() const {
    // Measured in bold although the label is bold only while on, so the width stays the same when
    // the mode changes.
    const QFontMetrics metrics(pixelFont(font(), switchLabelSize, true));
    return {switchWidth + switchLabelGap + metrics.horizontalAdvance(text()) + 2,
            std::max(switchHeight, metrics.height()) + 2};
}

void AppBar::AiModeSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor purple = QColor::fromRgba(onColor);
    const QColor grey = QColor::fromRgba(offColor);

    const QRectF track(1.5, (height() - switchHeight) / 2.0 + 0.5, switchWidth - 2,
                       switchHeight - 1);
    const qreal trackRadius = track.height() / 2;
    QColor frame = isOn() ? purple : grey;
    if (!isOn())
        frame.setAlphaF(0.5);
    QColor fill = purple;
    fill.setAlphaF(isOn() ? 0.2 : 0.0);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, trackRadius, trackRadius);
    // The frame is one pixel larger all round, and its radius grows by one to stay parallel to the
    // track.
    if (hasFocus())
        drawFocusFrame(painter, track.adjusted(-1, -1, 1, 1), trackRadius + 1);

    const qreal thumbRadius = trackRadius - 3;
    // The thumb keeps 3 pixels from the track's end. With a track from 1.5 to 27.5 and a thumb
    // radius of 4.5, its centre is at 9 when off and 20 when on.
    const qreal thumbX = isOn() ? track.right() - 3 - thumbRadius : track.left() + 3 + thumbRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOn() ? purple : grey);
    painter.drawEllipse(QPointF(thumbX, track.center().y()), thumbRadius, thumbRadius);

    painter.setPen(labelColor());
    painter.setFont(pixelFont(font(), switchLabelSize, isLabelBold()));
    const int labelLeft = switchWidth + switchLabelGap;
    painter.drawText(QRect(labelLeft, 0, width() - labelLeft, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
