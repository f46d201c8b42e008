/*
 * Draws a small test picture in a given size and format, encodes it to PNG in memory and lets Qt's
 * own PNG reader decode it, so the encoder is checked against an independent decoder.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "style/png_writer.h"

namespace {

// A picture with every kind of pixel: opaque, clear and half-clear colours.
QImage picture(QSize size, QImage::Format format) {
    QImage image(size, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Integer halving leaves this rectangle empty at width 1, so the one-pixel picture gets its
    // colour from the ellipse alone.
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(255, 0, 0));
    painter.setBrush(QColor(0, 200, 40, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)));
    // Painting must end before the image is returned, while the painter's device is still in
    // place.
    painter.end();
    return image;
}

} // namespace

class TestPngWriter : public QObject {
    Q_OBJECT

private slots:
    // The file reads back as the very pixels written, also when the pixel
    // data takes more than one stored block (64 KiB).
    void readsBackPixelForPixel_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("arrow, premultiplied")
            << QSize(12, 12) << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("one pixel") << QSize(1, 1) << QImage::Format_ARGB32;
        QTest::newRow("wide row") << QSize(333, 2) << QImage::Format_ARGB32;
        // Even at three bytes a pixel this is 200 * 180 * 3 = 108000 bytes, past the 65536 of one
        // block.
        QTest::newRow("several blocks") << QSize(200, 180) << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("opaque") << QSize(40, 30) << QImage::Format_RGB32;
    }
    void readsBackPixelForPixel() {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        const QImage source = picture(size, format);
        const QByteArray png = PngWriter::encode(source);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage read;
        QVERIFY(read.loadFromData(png, "PNG"));
        QCOMPARE(read.size(), size);
        // QImage equality also depends on the format, so both sides are brought to unpremultiplied
        // ARGB32 first.
        QCOMPARE(read.convertToFormat(QImage::Format_ARGB32),
                 source.convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(TestPngWriter)
#include "tst_png_writer.moc"
