#include "screens/terminal/first_run_hint.h"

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

} // namespace

FirstRunHint::FirstRunHint(TerminalView* view, TerminalProvider* provider)
    : TerminalOverlay(view, QStringLiteral("firstRunHint")), m_provider(provider) {
    if (provider)
        connect(provider, &TerminalProvider::changed, this, &FirstRunHint::followModel);
    follow();
}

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
    if (isLocalSimulator(defaultGatewayUrl()))
        lines << tr("本地模拟器的演示账户：用户名 demo，密码 demo123（模拟器的默认值）");
    return lines;
}

bool FirstRunHint::wanted() const {
    return !m_provider->isConnected() && m_provider->terminalContent().isEmpty();
}

void FirstRunHint::follow() {
    if (!view() || !m_provider)
        return;
    cover(wanted());
}

void FirstRunHint::followModel() {
    if (!view() || !m_provider || wanted() == !isHidden())
        return;
    cover(wanted());
}

void FirstRunHint::paintEvent(QPaintEvent* event) {
    const QStringList text = lines();
    QFont font = this->font();
    font.setPixelSize(kFontPixels);
    // A narrow pane wraps a line instead of cutting it.
    const QFontMetricsF metrics(font);
    const qreal lineHeight = kFontPixels * kLineSpacing;
    const qreal leading = lineHeight - metrics.height();
    const qreal textWidth = std::max<qreal>(1, width() - 2 * kSideMargin);
    constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QList<qreal> heights;
    qreal total = 0;
    for (const QString& line : text) {
        heights << metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), flags, line).height() +
                       leading;
        total += heights.last();
    }
    const qreal top = std::max<qreal>(0, height() * 0.4 - total / 2);
    // The cursor's fade repaints its bar under the hint many times a second;
    // such a repaint away from the text draws nothing.
    if (!event->region().intersects(QRectF(0, top, width(), total).toAlignedRect()))
        return;
    QPainter painter(this);
    painter.setFont(font);
    qreal y = top + leading / 2;
    for (qsizetype i = 0; i < text.size(); ++i) {
        painter.setPen(QColor::fromRgba(i == 0 ? Theme::grey : 0xFF757575));
        painter.drawText(QRectF(kSideMargin, y, textWidth, heights[i]), flags, text[i]);
        y += heights[i];
    }
}
