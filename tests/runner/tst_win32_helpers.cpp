/*
 * Checks pure helpers of the Windows host without a window or a GUI application: DPI scaling, the
 * title bar choice and the filter for links. The _data methods build tables, and Qt Test runs the
 * method of the same name once for each row, where QTEST compares a result with the named column.
 */
#include "plugins/link_opener_plugin.h"
#include "win32_helpers.h"

#include <QTest>

class TstWin32Helpers : public QObject {
    Q_OBJECT

private slots:
    void scalesToTheMonitorDpi_data() {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("100 %") << 96u << 10 << 1280 << 720;
        QTest::newRow("125 %") << 120u << 12 << 1600 << 900;
        QTest::newRow("150 %") << 144u << 15 << 1920 << 1080;
        // 10 * 168 / 96 is 17.5 and the row expects 17, so the fraction is dropped, as 12.5
        // becomes 12 at 125 %.
        QTest::newRow("175 % truncates") << 168u << 17 << 2240 << 1260;
        QTest::newRow("200 %") << 192u << 20 << 2560 << 1440;
    }
    void scalesToTheMonitorDpi() {
        QFETCH(unsigned, dpi);
        const ScaledGeometry geometry = ScaleToDpi(10, 10, 1280, 720, dpi);
        QTEST(geometry.x, "x");
        // Both coordinates start at 10, so one column serves for the two.
        QCOMPARE(geometry.y, geometry.x);
        QTEST(geometry.width, "width");
        QTEST(geometry.height, "height");
    }

    void darkTitleBarFollowsTheAppsTheme() {
        QCOMPARE(UseDarkTitleBar(0ul), std::optional<bool>(true));
        QCOMPARE(UseDarkTitleBar(1ul), std::optional<bool>(false));
        // An absent setting gives an empty optional, which is not the same answer as false.
        QCOMPARE(UseDarkTitleBar(std::nullopt), std::optional<bool>());
    }

    void opensOnlyWebLinks_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QByteArray("https://example.com/a?b=1") << true;
        QTest::newRow("http") << QByteArray("http://10.0.0.5:8080/x.") << true;
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << false;
        QTest::newRow("script") << QByteArray("javascript:alert(1)") << false;
        // The right scheme is not enough: a link that names no host is refused.
        QTest::newRow("no host") << QByteArray("https://") << false;
        QTest::newRow("not a url") << QByteArray("AV PEKSHA") << false;
    }
    void opensOnlyWebLinks() {
        QFETCH(QByteArray, url);
        QTEST(LinkOpenerCanOpen(url.constData()), "opens");
    }
};

QTEST_GUILESS_MAIN(TstWin32Helpers)
#include "tst_win32_helpers.moc"
