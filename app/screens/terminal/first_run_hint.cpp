#include "screens/terminal/first_run_hint.h"

#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include "main/theme.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_keys.h"
#include "services/gateway_address.h"
#include "view/terminal_view.h"

namespace {

constexpr int kFontPixels = 14;
constexpr qreal kLineSpacing = 1.7;

} // namespace

FirstRunHint::FirstRunHint(TerminalView* view, TerminalProvider* provider)
    : TerminalOverlay(view, QStringLiteral("firstRunHint")), m_provider(provider) {
    if (provider)
        connect(provider, &TerminalProvider::changed, this, &FirstRunHint::follow);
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

void FirstRunHint::follow() {
    if (!view() || !m_provider)
        return;
    cover(!m_provider->isConnected() && m_provider->terminalContent().isEmpty());
}

void FirstRunHint::paintEvent(QPaintEvent* event) {
    const QStringList text = lines();
    const qreal lineHeight = kFontPixels * kLineSpacing;
    const qreal top = height() * 0.4 - lineHeight * text.size() / 2;
    // The cursor's fade repaints its bar under the hint many times a second;
    // such a repaint away from the text draws nothing.
    const QRectF block(0, top, width(), lineHeight * qreal(text.size()));
    if (!event->region().intersects(block.toAlignedRect()))
        return;
    QPainter painter(this);
    QFont font = painter.font();
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    for (qsizetype i = 0; i < text.size(); ++i) {
        painter.setPen(QColor::fromRgba(i == 0 ? Theme::grey : 0xFF757575));
        const QRectF row(0, top + i * lineHeight, width(), lineHeight);
        painter.drawText(row, Qt::AlignCenter, text[i]);
    }
}
