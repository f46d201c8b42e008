#include <QTest>
#include <cstdlib>

#include "providers/terminal_provider.h"
#include "screens/terminal/first_run_hint.h"
#include "support/screen_fixture.h"
#include "view/terminal_view.h"

using testsupport::ScreenFixture;

namespace {

// The rows of lit text in a grab of `hint`, and how far the middle of the
// text lies from where the note centres it (0.4 of the height down).
struct TextRows {
    qsizetype rows = 0;
    int offCentre = 0;
};

TextRows textRows(QWidget* hint) {
    const QImage shot = hint->grab().toImage();
    TextRows found;
    bool inRow = false;
    int first = -1, last = -1;
    for (int y = 0; y < shot.height(); ++y) {
        bool any = false;
        for (int x = 0; x < shot.width() && !any; ++x)
            any = shot.pixelColor(x, y).lightness() > 80;
        found.rows += any && !inRow ? 1 : 0;
        inRow = any;
        if (any) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    found.offCentre = std::abs((first + last) / 2 - int(shot.height() * 0.4));
    return found;
}

} // namespace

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
        // The resize reaches the note through the event loop, so its new width is waited for
        // before the image is taken.
        QTRY_VERIFY(hint->isVisible() && hint->width() < 300);
        const QImage shot = hint->grab().toImage();
        const auto lit = [&shot](int x, int y) { return shot.pixelColor(x, y).lightness() > 80; };
        int rows = 0;
        bool inRow = false;
        for (int y = 0; y < shot.height(); ++y) {
            bool any = false;
            for (int x = 0; x < shot.width(); ++x) {
                any = any || lit(x, y);
                // The outer four pixels on each side must stay dark; a single lit one there ends
                // the test.
                const bool atEdge = x < 4 || x >= shot.width() - 4;
                QVERIFY2(!(atEdge && lit(x, y)), "a line runs past the pane's edge");
            }
            // Counts a row of text where lit pixel lines begin after a dark one. Dark, lit, lit,
            // dark, lit gives 2.
            rows += any && !inRow ? 1 : 0;
            inRow = any;
        }
        // Without wrapping there would be at most one row for each line, so a higher count proves
        // that at least one line was broken.
        QVERIFY2(rows > hint->lines().size(), qPrintable(QString::number(rows)));
    }

    // The note measures its lines once per width: after a narrow pane and
    // back, it is laid out for the width it has now.
    void followsTheWidthBothWays() {
        ScreenFixture fixture;
        QVERIFY(fixture.start());
        QWidget* window = fixture.view()->window();
        window->resize(1100, 600);
        auto* hint = fixture.view()->findChild<FirstRunHint*>();
        QVERIFY(hint);
        QTRY_VERIFY(hint->isVisible() && hint->width() > 900);
        // Within a row of text of the middle: the lines' heights are those of this width.
        constexpr int kCentred = 12;
        const qsizetype lines = hint->lines().size();
        TextRows wide = textRows(hint);
        QCOMPARE(wide.rows, lines);
        QVERIFY2(wide.offCentre <= kCentred, qPrintable(QString::number(wide.offCentre)));
        window->resize(160, 600);
        QTRY_VERIFY(hint->width() < 200);
        // The long line takes several rows here; measured for the wide pane,
        // the note would cut all but its first.
        const TextRows narrow = textRows(hint);
        QVERIFY2(narrow.rows >= 2 * lines, qPrintable(QString::number(narrow.rows)));
        QVERIFY2(narrow.offCentre <= kCentred, qPrintable(QString::number(narrow.offCentre)));
        window->resize(1100, 600);
        QTRY_VERIFY(hint->width() > 900);
        wide = textRows(hint);
        QCOMPARE(wide.rows, lines);
        QVERIFY2(wide.offCentre <= kCentred, qPrintable(QString::number(wide.offCentre)));
    }

    // Both the scheme and the host decide: plain http on a loopback host counts as local, while
    // https on loopback or http on another host does not.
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
