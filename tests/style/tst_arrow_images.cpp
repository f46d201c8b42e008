/*
 * Checks the arrow images in two ways: drawn directly, by measuring on which side most of their
 * opaque pixels lie, and loaded by file name after ArrowImages::install, by size and centre
 * colour.
 */
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include "style/arrow_images.h"
#include "style/theme.h"

namespace {

// The share of the image's ink on the side of `side` (top, bottom, left, right).
double inkShare(const QImage& image, Qt::Edge side) {
    double near = 0;
    double all = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Ink is the alpha value, so smoothed edge pixels count in part and the colour plays
            // no role.
            const double ink = qAlpha(image.pixel(x, y));
            all += ink;
            // Opposite sides split the image without overlap: with 24 rows, top takes 0 to 11 and
            // bottom 12 to 23. The last case serves the right edge.
            const bool isNear = side == Qt::TopEdge      ? y < image.height() / 2
                                : side == Qt::BottomEdge ? y >= image.height() / 2
                                : side == Qt::LeftEdge   ? x < image.width() / 2
                                                         : x >= image.width() / 2;
            if (isNear)
                near += ink;
        }
    }
    // A fully transparent image gives 0 instead of a division by zero, and so fails the test's
    // threshold.
    return all > 0 ? near / all : 0;
}

} // namespace

class TestArrowImages : public QObject {
    Q_OBJECT

private slots:
    // A triangle's broad side is behind its tip: most ink lies away from where it points.
    void pointsWhereItSays_data() {
        QTest::addColumn<Qt::ArrowType>("direction");
        QTest::addColumn<Qt::Edge>("broadSide");
        QTest::newRow("up") << Qt::UpArrow << Qt::BottomEdge;
        QTest::newRow("down") << Qt::DownArrow << Qt::TopEdge;
        QTest::newRow("left") << Qt::LeftArrow << Qt::RightEdge;
        QTest::newRow("right") << Qt::RightArrow << Qt::LeftEdge;
    }
    void pointsWhereItSays() {
        QFETCH(Qt::ArrowType, direction);
        QFETCH(Qt::Edge, broadSide);
        const QImage image = ArrowImages::draw(direction, Qt::green, 12, 2.0);
        // 12 logical pixels at a ratio of 2.0 make 24 real ones.
        QCOMPARE(image.size(), QSize(24, 24));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        // Cut at half its height, a triangle has three quarters of its area in the broad half, so
        // 0.6 leaves room for smoothing and rounding.
        QVERIFY(inkShare(image, broadSide) > 0.6);
    }

    // The style sheet finds them by name, at both densities, in their colours.
    void servedUnderTheirNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("box") << "down.png" << QSize(12, 12) << Theme::primary;
        // An "@2x" name has twice the pixels of the plain one: 24 instead of 12.
        QTest::newRow("box, high density") << "up@2x.png" << QSize(24, 24) << Theme::primary;
        QTest::newRow("disabled") << "left-disabled.png" << QSize(12, 12) << Theme::disabledText;
        QTest::newRow("scroll bar") << "scroll-right@2x.png" << QSize(20, 20) << Theme::scrollArrow;
    }
    void servedUnderTheirNames() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QRgb, color);
        // Must run before the image is loaded, since it makes the names available.
        QVERIFY(ArrowImages::install(Theme::color(Theme::primary),
                                     Theme::color(Theme::disabledText),
                                     Theme::color(Theme::scrollArrow)));
        const QImage image(QLatin1String(ArrowImages::folder) + QLatin1Char('/') + name);
        QCOMPARE(image.size(), size);
        // The middle of the triangle is solid in its colour.
        const QColor middle = image.pixelColor(size.width() / 2, size.height() / 2);
        // rgba() includes alpha, so a half-transparent centre would fail even in the right colour.
        QCOMPARE(middle.rgba(), color);
    }
};

QTEST_MAIN(TestArrowImages)
#include "tst_arrow_images.moc"
