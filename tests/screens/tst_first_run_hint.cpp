#include <QTest>

#include "providers/terminal_provider.h"
#include "screens/terminal/first_run_hint.h"
#include "support/screen_fixture.h"
#include "view/terminal_view.h"

using testsupport::ScreenFixture;

class TstFirstRunHint : public QObject {
    Q_OBJECT

private slots:
    // Shown over the empty, unconnected terminal; never part of the text.
    void shownOnlyWhileEmptyAndUnconnected() {
        ScreenFixture fixture;
        QVERIFY(fixture.start());
        QVERIFY(fixture.model()->terminalContent().isEmpty());
        auto* hint = fixture.view()->findChild<FirstRunHint*>();
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->geometry(), fixture.view()->viewport()->geometry());
        QVERIFY(hint->lines().join('\n').contains(QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(hint->lines().join(u'\n').contains(QStringLiteral("点击回答中的舱位代码")));
        QVERIFY(fixture.model()->terminalContent().isEmpty());
        const QImage shot = fixture.view()->grab().toImage();
        int lit = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                lit += shot.pixelColor(x, y).lightness() > 80 ? 1 : 0;
        QVERIFY2(lit > 0, "the note is drawn");

        // Typing makes a text: the note goes and does not come back with it.
        fixture.press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCOMPARE(fixture.model()->terminalContent(), QStringLiteral("a"));
        QVERIFY(!hint->isVisible());
        fixture.press(Qt::Key_Backspace);
        QVERIFY(fixture.model()->terminalContent().isEmpty());
        QVERIFY(hint->isVisible());

        // A session, even one that cleared its screen, needs no note.
        QVERIFY(fixture.connectSession());
        QVERIFY(!hint->isVisible());
    }

    // In a narrow pane (one of two areas side by side) the note wraps: no
    // line runs past the edges, and there are more rows than lines.
    void narrowPaneWrapsTheNote() {
        ScreenFixture fixture;
        QVERIFY(fixture.start());
        fixture.view()->window()->resize(280, 600);
        auto* hint = fixture.view()->findChild<FirstRunHint*>();
        QVERIFY(hint);
        QTRY_VERIFY(hint->isVisible() && hint->width() < 300);
        const QImage shot = hint->grab().toImage();
        const auto lit = [&shot](int x, int y) { return shot.pixelColor(x, y).lightness() > 80; };
        int rows = 0;
        bool inRow = false;
        for (int y = 0; y < shot.height(); ++y) {
            bool any = false;
            for (int x = 0; x < shot.width(); ++x) {
                any = any || lit(x, y);
                const bool atEdge = x < 4 || x >= shot.width() - 4;
                QVERIFY2(!(atEdge && lit(x, y)), "a line runs past the pane's edge");
            }
            rows += any && !inRow ? 1 : 0;
            inRow = any;
        }
        QVERIFY2(rows > hint->lines().size(), qPrintable(QString::number(rows)));
    }

    void localSimulator_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("local");
        QTest::newRow("simulator") << "http://127.0.0.1:8787/api/v1" << true;
        QTest::newRow("localhost") << "http://localhost:8787/api/v1" << true;
        QTest::newRow("production") << "https://gateway.example/api/v1" << false;
        QTest::newRow("https on loopback") << "https://127.0.0.1/api/v1" << false;
        QTest::newRow("http elsewhere") << "http://10.0.0.5/api/v1" << false;
    }
    void localSimulator() {
        QFETCH(QString, url);
        QFETCH(bool, local);
        QCOMPARE(FirstRunHint::isLocalSimulator(url), local);
    }
};

QTEST_MAIN(TstFirstRunHint)
#include "tst_first_run_hint.moc"
