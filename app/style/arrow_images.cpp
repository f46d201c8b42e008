/*
 * Paints triangles in memory and publishes them as PNG files in the resource system. `install`
 * walks three kinds of arrow and four directions, has `draw` paint each at 1x and 2x, and hands
 * all 24 encoded files to `RuntimeResources::add` in one call. The work sits in a static
 * initialiser, so the first call's colours last as long as the process.
 */
#include "style/arrow_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <array>

#include "style/png_writer.h"
#include "style/runtime_resources.h"

namespace {

struct Direction {
    Qt::ArrowType type;
    const char* name;
};

constexpr std::array<Direction, 4> kDirections{{{Qt::UpArrow, "up"},
                                                {Qt::DownArrow, "down"},
                                                {Qt::LeftArrow, "left"},
                                                {Qt::RightArrow, "right"}}};

} // namespace

namespace ArrowImages {

QImage draw(Qt::ArrowType direction, const QColor& color, int size, qreal ratio) {
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    // A downward triangle twice as wide as tall, in the middle of the square;
    // the other directions are turns of it.
    const qreal s = size;
    QPainterPath triangle;
    triangle.moveTo(s * 0.15, s * 0.32);
    triangle.lineTo(s * 0.85, s * 0.32);
    triangle.lineTo(s * 0.5, s * 0.68);
    triangle.closeSubpath();
    // With y pointing down, a positive angle turns clockwise on screen, so 90 swings the downward
    // tip to the left.
    const qreal turn = direction == Qt::UpArrow      ? 180
                       : direction == Qt::LeftArrow  ? 90
                       : direction == Qt::RightArrow ? -90
                                                     : 0;
    QTransform around;
    // The last call acts on the points first: centre to the origin, turn, move back. For `s` 12
    // and 90 degrees the tip (6, 8.16) lands on (3.84, 6).
    around.translate(s / 2, s / 2).rotate(turn).translate(-s / 2, -s / 2);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(around.map(triangle), color);
    painter.end();
    return image;
}

bool install(const QColor& box, const QColor& disabled, const QColor& scrollBar) {
    // A false result is kept as well, so a refused registration is not tried again.
    static const bool installed = [&] {
        struct Kind {
            QString prefix;
            QString suffix;
            QColor color;
            int size;
        };
        const QList<Kind> kinds{
            {QString(), QString(), box, 12},
            {QString(), QStringLiteral("-disabled"), disabled, 12},
            {QStringLiteral("scroll-"), QString(), scrollBar, 10},
        };
        QList<RuntimeResources::File> files;
        for (const Kind& kind : kinds) {
            for (const Direction& direction : kDirections) {
                const QString name = kind.prefix + QLatin1String(direction.name) + kind.suffix;
                files.append({name + QStringLiteral(".png"),
                              PngWriter::encode(draw(direction.type, kind.color, kind.size, 1.0))});
                files.append({name + QStringLiteral("@2x.png"),
                              PngWriter::encode(draw(direction.type, kind.color, kind.size, 2.0))});
            }
        }
        // `mid(1)` drops the leading colon, leaving "/style/arrows".
        return RuntimeResources::add(QString::fromLatin1(folder).mid(1), std::move(files));
    }();
    return installed;
}

} // namespace ArrowImages
