#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include "actions/area_key_map.h"
#include "actions/key_map.h"
#include "style/icons.h"

// Every command the menus and buttons show has the glyph its icon names: an
// unknown name draws nothing (find, zoom and the preferences drew none).
class TestIcons : public QObject {
    Q_OBJECT

    // The most opaque pixel's alpha, and whether every visible pixel has the icon's colour.
    static std::pair<int, bool> ink(const QPixmap& pixmap, QColor color) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int most = 0;
        bool coloured = true;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                most = std::max(most, pixel.alpha());
                if (pixel.alpha() == 255 && pixel.rgb() != color.rgb())
                    coloured = false;
            }
        }
        return {most, coloured};
    }

private slots:
    // An icon is drawn when it is first shown: it must still show its glyph,
    // sharp at each device pixel ratio and faded when disabled.
    void iconsDrawTheirGlyphWhenShown_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        QTest::newRow("1x") << 1.0 << 20 << 20;
        QTest::newRow("2x") << 2.0 << 20 << 40;
        QTest::newRow("smaller than drawn") << 1.0 << 16 << 16;
        QTest::newRow("larger than drawn: not scaled up") << 1.0 << 32 << 20;
    }
    void iconsDrawTheirGlyphWhenShown() {
        QFETCH(qreal, ratio);
        QFETCH(int, asked);
        QFETCH(int, expected);
        const QColor green(0, 255, 0);
        const QIcon icon = Icons::icon(QStringLiteral("close"), green, 20);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.actualSize(QSize(asked, asked)),
                 QSize(std::min(asked, 20), std::min(asked, 20)));
        const QPixmap normal = icon.pixmap(QSize(asked, asked), ratio);
        QCOMPARE(normal.size(), QSize(expected, expected));
        const auto [opaque, coloured] = ink(normal, green);
        // Scaled down, the glyph's edges blend; its strokes stay solid.
        QVERIFY2(opaque >= 200, qPrintable(QString::number(opaque)));
        QVERIFY(coloured);
        const QPixmap disabled = icon.pixmap(QSize(asked, asked), ratio, QIcon::Disabled);
        QCOMPARE(disabled.size(), normal.size());
        const int faded = ink(disabled, green).first;
        QVERIFY2(faded > 0 && faded < 128, qPrintable(QString::number(faded)));
    }

    void unknownNamesGiveANullIcon() {
        QVERIFY(Icons::icon(QStringLiteral("no_such_icon"), Qt::green, 20).isNull());
    }

    // A copy made before the first paint shows the same glyph.
    void copiesShowTheSameGlyph() {
        QIcon icon = Icons::icon(QStringLiteral("search"), Qt::green, 24);
        QIcon copy = icon;
        copy.detach();
        QCOMPARE(copy.pixmap(24).toImage(), icon.pixmap(24).toImage());
        QCOMPARE(ink(copy.pixmap(24), Qt::green).first, 255);
    }

    void everyCommandsIconHasAGlyph() {
        QWidget screen;
        const KeyMap keys(&screen);
        for (int i = 0; i < KeyMap::commandCount; ++i) {
            const QString name = keys.action(KeyMap::Command(i))->property("iconName").toString();
            if (!name.isEmpty())
                QVERIFY2(!Icons::glyph(name).isEmpty(), qPrintable(name));
        }
        const AreaKeyMap areaKeys(&screen);
        for (int i = 0; i < AreaKeyMap::commandCount; ++i) {
            const QString name =
                areaKeys.action(AreaKeyMap::Command(i))->property("iconName").toString();
            if (!name.isEmpty())
                QVERIFY2(!Icons::glyph(name).isEmpty(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
