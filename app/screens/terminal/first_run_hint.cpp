/*
 * Decides when the connection note covers the terminal, and measures and paints its wrapped lines.
 * Provider changes arrive in followModel, which passes them on to cover only if the note has to
 * appear or disappear. Painting goes through layout, which keeps the measured text until the
 * width, font or language changes. Measuring and drawing share the same flags and text width, so
 * lines wrap alike in both.
 */
#include "screens/terminal/first_run_hint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_keys.h"
#include "services/gateway_address.h"
#include "style/theme.h"
#include "view/terminal_view.h"

namespace {

constexpr int kFontPixels = 14;
constexpr qreal kLineSpacing = 1.7;
constexpr qreal kSideMargin = 16;
constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

FirstRunHint::FirstRunHint(TerminalView* view, TerminalProvider* provider)
    : TerminalOverlay(view, QStringLiteral("firstRunHint")), m_provider(provider) {
    // The provider may be null: the note then follows nothing, and follow returns before touching
    // it.
    if (provider)
        connect(provider, &TerminalProvider::changed, this, &FirstRunHint::followModel);
    follow();
}

// Only plain http to a loopback host counts; the port and path are ignored. QUrl returns an IPv6
// host without its brackets, hence the bare ::1.
bool FirstRunHint::isLocalSimulator(const QString& gatewayUrl) {
    const QUrl url(gatewayUrl);
    const QString host = url.host().toLower();
    return url.scheme() == u"http" &&
           (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

QStringList FirstRunHint::lines() const {
    QStringList lines{
        tr("尚未连接主机"),
        tr("点击右上角的账户按钮（%1）添加账户并连接")
            .arg(TerminalKeys::keyText(TerminalKeys::accounts())),
    };
    lines << tr("连接后，点击回答中的舱位代码、记录编号或项号，指令就放在提示符后等您按回车");
    if (isLocalSimulator(defaultGatewayUrl()))
        lines << tr("本地模拟器的演示账户：用户名 demo，密码 demo123（模拟器的默认值）");
    return lines;
}

// Dereferences m_provider unchecked, so callers test it first; the QPointer turns null once the
// provider is destroyed.
bool FirstRunHint::wanted() const {
    return !m_provider->isConnected() && m_provider->terminalContent().isEmpty();
}

void FirstRunHint::follow() {
    if (!view() || !m_provider)
        return;
    cover(wanted());
}

void FirstRunHint::followModel() {
    // Uses isHidden rather than isVisible, which would also be false while only a parent window is
    // hidden.
    if (!view() || !m_provider || wanted() == !isHidden())
        return;
    cover(wanted());
}

// The reference points at the cached m_layout, so it holds only until the next rebuild or language
// change. An empty text marks the cache as invalid.
const FirstRunHint::Layout& FirstRunHint::layout() {
    QFont font = this->font();
    font.setPixelSize(kFontPixels);
    if (m_layout.width == width() && m_layout.font == font && !m_layout.text.isEmpty())
        return m_layout;
    Layout fresh;
    fresh.width = width();
    fresh.font = font;
    fresh.text = lines();
    // A narrow pane wraps a line instead of cutting it.
    const QFontMetricsF metrics(font);
    const qreal lineHeight = kFontPixels * kLineSpacing;
    // The extra space is added once per entry, not per wrapped row: with a font 16 pixels high it
    // is 23.8 - 16 = 7.8.
    fresh.leading = lineHeight - metrics.height();
    const qreal textWidth = std::max<qreal>(1, width() - 2 * kSideMargin);
    for (const QString& line : fresh.text) {
        fresh.heights << metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), kFlags, line).height() +
                             fresh.leading;
        fresh.total += fresh.heights.last();
    }
    m_layout = std::move(fresh);
    return m_layout;
}

void FirstRunHint::changeEvent(QEvent* event) {
    // The texts follow the interface language.
    if (event->type() == QEvent::LanguageChange)
        m_layout = {};
    TerminalOverlay::changeEvent(event);
}

void FirstRunHint::paintEvent(QPaintEvent* event) {
    const Layout& note = layout();
    // Centres the block at 40% of the height, but never starts above the top edge: a height of 500
    // and a total of 100 give 150.
    const qreal top = std::max<qreal>(0, height() * 0.4 - note.total / 2);
    // The cursor's fade repaints its bar under the hint many times a second;
    // such a repaint away from the text draws nothing.
    if (!event->region().intersects(QRectF(0, top, width(), note.total).toAlignedRect()))
        return;
    const qreal textWidth = std::max<qreal>(1, width() - 2 * kSideMargin);
    QPainter painter(this);
    painter.setFont(note.font);
    // Half of the extra space goes above the first line, the rest falls below the last.
    qreal y = top + note.leading / 2;
    for (qsizetype i = 0; i < note.text.size(); ++i) {
        painter.setPen(QColor::fromRgba(i == 0 ? Theme::grey : 0xFF757575));
        painter.drawText(QRectF(kSideMargin, y, textWidth, note.heights[i]), kFlags, note.text[i]);
        y += note.heights[i];
    }
}
