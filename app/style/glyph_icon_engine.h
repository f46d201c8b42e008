#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QString>
#include <memory>
#include <optional>

// An icon of one glyph of the icon font, drawn the first time it is shown:
// most icons belong to menu entries and buttons that are never on screen, and
// drawing all of them held up the first frame. Once drawn, it is the same
// icon as before: the glyph at 1x and 2x, and a faded copy for Disabled.
class GlyphIconEngine : public QIconEngine {
public:
    // `font`: the icon font at `pixelSize`.
    GlyphIconEngine(QString text, QFont font, QColor color, int pixelSize);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

    // Whether the glyph has been drawn yet.
    bool isDrawn() const { return m_drawn->has_value(); }

private:
    const QIcon& drawn();

    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_pixelSize;
    // Shared with clones, which QIcon makes when an icon is detached.
    std::shared_ptr<std::optional<QIcon>> m_drawn;
};
