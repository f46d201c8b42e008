/*
 * Draws a glyph on first need and answers later requests from the stored QIcon. Painting, pixmap
 * requests and the list of sizes go through `drawn`, which fills the cache; `actualSize` and
 * `isNull` answer without drawing. The cache is a shared optional, so a drawing made through one
 * clone serves the others.
 */
#include "style/glyph_icon_engine.h"

#include <QPainter>
#include <QPixmap>

// `m_drawn` starts as an empty optional, never as a null pointer, which is why `isDrawn` and
// `drawn` dereference it unchecked.
GlyphIconEngine::GlyphIconEngine(QString text, QFont font, QColor color, int pixelSize)
    : m_text(std::move(text)), m_font(std::move(font)), m_color(std::move(color)),
      m_pixelSize(pixelSize), m_drawn(std::make_shared<std::optional<QIcon>>()) {}

const QIcon& GlyphIconEngine::drawn() {
    if (m_drawn->has_value())
        return **m_drawn;
    QIcon result;
    // Two device pixel ratios so the glyph stays sharp on HiDPI screens.
    for (const qreal ratio : {1.0, 2.0}) {
        // At 18 pixels and ratio 2 this is 36 by 36 device pixels, while the painter still works
        // in an 18 by 18 square.
        QPixmap pixmap(QSize(m_pixelSize, m_pixelSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(m_font);
        painter.setPen(m_color);
        painter.drawText(QRectF(0, 0, m_pixelSize, m_pixelSize), Qt::AlignCenter, m_text);
        painter.end();
        result.addPixmap(pixmap, QIcon::Normal);
        // Disabled buttons and menu items fade their icon like their label.
        QPixmap faded(pixmap.size());
        faded.setDevicePixelRatio(ratio);
        faded.fill(Qt::transparent);
        QPainter fader(&faded);
        fader.setOpacity(0.38);
        fader.drawPixmap(0, 0, pixmap);
        fader.end();
        result.addPixmap(faded, QIcon::Disabled);
    }
    m_drawn->emplace(std::move(result));
    return **m_drawn;
}

void GlyphIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state) {
    drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap GlyphIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return drawn().pixmap(size, 1.0, mode, state);
}

// A request for 48 device pixels at scale 2 asks the stored icon for 24 logical pixels at ratio 2.
QPixmap GlyphIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                      qreal scale) {
    // `size` is in device pixels here.
    return drawn().pixmap(size / scale, scale, mode, state);
}

QSize GlyphIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    // Known without drawing: the glyph's square, never scaled up.
    Q_UNUSED(mode);
    Q_UNUSED(state);
    // For a 24 pixel glyph, 16x40 is bounded to 16x24 and gives 16x16, while 48x48 stays at 24x24.
    return QSize(m_pixelSize, m_pixelSize)
        .scaled(size.boundedTo(QSize(m_pixelSize, m_pixelSize)), Qt::KeepAspectRatio);
}

QList<QSize> GlyphIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return drawn().availableSizes(mode, state);
}

QIconEngine* GlyphIconEngine::clone() const {
    auto* copy = new GlyphIconEngine(m_text, m_font, m_color, m_pixelSize);
    // Replaces the copy's own empty cache, so neither engine draws again what the other has drawn.
    copy->m_drawn = m_drawn;
    return copy;
}

QString GlyphIconEngine::key() const {
    return QStringLiteral("sablo-glyph");
}

bool GlyphIconEngine::isNull() {
    return m_text.isEmpty();
}
