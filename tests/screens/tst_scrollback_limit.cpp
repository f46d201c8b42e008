// A lowered scrollback limit cuts the screen at once, and the first cut of a
// run tells the operator so, also when it was made while a page covered the
// screen and that page put up a notice of its own before it closed.

#include <QTest>

#include "screens/app_harness.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/parts/scrollback_limit.h"

namespace {

const QString kDropped = QStringLiteral("较早的输出已移出回滚区");

QString lines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("L%1\n").arg(i);
    return text;
}

} // namespace

class TstScrollbackLimit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppHarness::applyTheme(); }

    void loweredLimitTellsOfTheCut_data() {
        QTest::addColumn<bool>("underPage");
        QTest::newRow("screen in sight") << false;
        QTest::newRow("under a page that says something as it closes") << true;
    }
    void loweredLimitTellsOfTheCut() {
        QFETCH(bool, underPage);
        AppHarness h;
        h.start();
        QCoro::waitFor(h.model()->preferencesLoaded());
        h.model()->insertAtCursor(lines(3000));
        QVERIFY(!SnackBar::current(h.app.get()));

        auto* page = new QWidget;
        if (underPage)
            h.pages()->push(page);
        QCoro::waitFor(ScrollbackLimit::change(h.model(), ScrollbackLimit::minimumLines));
        QCOMPARE(h.model()->buffer().lineCount(), ScrollbackLimit::minimumLines);
        if (underPage) {
            SnackBar::show(page, QStringLiteral("配置已保存"));
            h.pages()->pop();
        } else {
            delete page;
        }
        QTRY_VERIFY(SnackBar::current(h.app.get()));
        QCOMPARE(SnackBar::current(h.app.get())->text(), kDropped);
    }
};

QTEST_MAIN(TstScrollbackLimit)
#include "tst_scrollback_limit.moc"
