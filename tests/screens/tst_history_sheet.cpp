/*
 * Drives the command history sheet inside a whole app window, from the commands that fill the
 * history to the keys and clicks that run or clear it. Each test, and each data row of one, gets a
 * fresh harness with an active window and a connected session from init(). A test then fills the
 * history with runCommands(), calls open(), and looks the sheet up anew through sheet() and
 * content(), which give null when there is none. Closing the sheet, handing back the focus and
 * sending a command are polled for, since they need not be finished when a key or click returns.
 */
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>

#include "screens/app_harness.h"
#include "screens/common/bottom_sheet.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/history_sheet.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"

namespace {

// Gives an empty string when nothing has the focus, so a failed comparison prints names and no
// caller has to check for null.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

} // namespace

class TestHistorySheet : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init() and dropped by cleanup(), so history, focus and recorded requests do not
    // pass from one data row to the next.
    std::unique_ptr<AppHarness> h;

    TerminalScreen* screen() const { return h->app->homeScreen(); }
    BottomSheet* sheet() const { return BottomSheet::current(screen()); }
    // Null without a sheet and also when the current sheet holds something else, so
    // QVERIFY(content()) checks both at once.
    HistorySheet* content() const {
        return sheet() ? qobject_cast<HistorySheet*>(sheet()->content()) : nullptr;
    }

    // Each command is awaited before the next is sent, so the history order is the number order
    // and the highest number is the newest.
    void runCommands(int count) {
        for (int i = 1; i <= count; ++i)
            QCoro::waitFor(h->model()->sendDirectCommand(QStringLiteral("C%1").arg(i)));
        QCOMPARE(h->model()->commandHistory().size(), count);
    }

    // The focus is cleared first: a row that has it later got it from the sheet, and a terminal
    // that has it after closing was given it, not merely left with it.
    void open() {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        screen()->state()->showHistoryDialog();
    }

private slots:
    void initTestCase() { AppHarness::applyTheme(); }

    // The window must be active before any focus check, because QApplication::focusWidget() is the
    // focus within the active window. If a check here fails, QTest skips the test itself.
    void init() {
        h = std::make_unique<AppHarness>();
        h->start();
        QCoro::waitFor(h->model()->preferencesLoaded());
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        h->connectSession();
    }

    void cleanup() { h.reset(); }

    void showsTheNewestFirst_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("rows");
        // Counts from 25 down to 6, which makes 20 names, C25 first and C6 last.
        QStringList twenty;
        for (int i = 25; i > 5; --i)
            twenty << QStringLiteral("C%1").arg(i);
        QTest::newRow("one") << 1 << QStringList{QStringLiteral("C1")};
        QTest::newRow("three") << 3 << QStringList{"C3", "C2", "C1"};
        QTest::newRow("25: the 20 newest") << 25 << twenty;
    }

    void showsTheNewestFirst() {
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        runCommands(count);
        open();
        QVERIFY(content());
        QCOMPARE(content()->rows(), rows);
        // The list is cut for display only: with 25 commands there are 20 rows but 25 items.
        QCOMPARE(content()->items().size(), count);
        auto* first = content()->findChild<QPushButton*>(QStringLiteral("historyRow"));
        // QFontInfo tells which font was really found, so a font that is requested but not
        // installed fails here.
        QVERIFY(QFontInfo(first->font()).family().startsWith(QStringLiteral("JetBrains")));
        QCOMPARE(first->font().pixelSize(), 13);
        // The ordinary sheet height: never more than 9/16 of the window.
        QTRY_COMPARE(sheet()->panel()->geometry().bottom(), sheet()->height() - 1);
        // Multiplied before dividing, in whole pixels: a sheet 800 high allows a panel of 450.
        QVERIFY(sheet()->panel()->height() <= sheet()->height() * 9 / 16);
        if (count == 25)
            h->screenshot(QStringLiteral("history-sheet.png"));
    }

    void keepsItsCopy() {
        runCommands(2);
        open();
        QCoro::waitFor(h->model()->sendDirectCommand(QStringLiteral("LATE")));
        // LATE is in the model's history by now, but the open sheet still lists what there was
        // when it opened.
        QCOMPARE(content()->rows(), (QStringList{"C2", "C1"}));
    }

    void emptyHistoryShowsANotice() {
        open();
        QVERIFY(!sheet());
        SnackBar* notice = SnackBar::current(screen());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("暂无历史记录"));
        QCOMPARE(notice->duration(), std::chrono::milliseconds(4000));
    }

    void clearEmptiesAndCloses() {
        runCommands(3);
        open();
        auto* clear = content()->findChild<QPushButton*>(QStringLiteral("clearButton"));
        QCOMPARE(clear->text(), QStringLiteral("清空"));
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(h->model()->commandHistory().isEmpty());
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(focusName(), QStringLiteral("terminalView"));

        // An empty history leads to the notice again, so the click emptied what the next sheet
        // would be made from.
        open();
        QVERIFY(!sheet());
        QCOMPARE(SnackBar::current(screen())->text(), QStringLiteral("暂无历史记录"));
    }

    // Ctrl+H then Enter runs the newest command again; "清空" takes no
    // keyboard focus, so it is never pressed by a key meant for a row.
    void enterAfterOpeningNeverClears() {
        runCommands(3);
        // Drops the requests of connecting and of the three commands, so the one counted below is
        // the rerun.
        h->gateway.clearRequests();
        QWidget* view = screen()->findChild<QWidget*>(QStringLiteral("terminalView"));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(content());
        // Sent to whatever has the focus, not to a row picked by the test, so the focus given on
        // opening decides what runs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(h->gateway.requestCount(), 1);
        // A rerun is appended even when it equals the last entry: C3 stands there twice.
        QCOMPARE(h->model()->commandHistory(), (QStringList{"C1", "C2", "C3", "C3"}));
        QVERIFY(h->gateway.lastRequest().body.contains("\"cmd\":\"C3\""));

        // Tab runs over the rows and never lands on "清空" either.
        open();
        QTRY_VERIFY(content());
        // Four commands are in the history by now, so eight steps go past the last row. The check
        // comes before each press and so includes the widget focused on opening.
        for (int i = 0; i < 8; ++i) {
            QVERIFY(focusName() != QLatin1String("clearButton"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(h->model()->commandHistory().size(), 4);
    }

    void tapRunsTheCommandAgain_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("not connected") << false;
    }

    void tapRunsTheCommandAgain() {
        QFETCH(bool, connected);
        runCommands(3);
        if (!connected)
            QCoro::waitFor(h->model()->disconnect());
        // Taken after the disconnect, so text added by disconnecting does not count as a change.
        const QString before = h->model()->terminalContent();
        h->gateway.clearRequests();
        open();
        QList<QPushButton*> rows =
            content()->findChildren<QPushButton*>(QStringLiteral("historyRow"));
        QCOMPARE(rows.at(1)->text(), QStringLiteral("C2"));
        // By keyboard: the sheet opens on the newest row; Tab walks the rows.
        QCOMPARE(QApplication::focusWidget(), rows.at(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows.at(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(focusName(), QStringLiteral("terminalView"));

        if (connected) {
            QTRY_COMPARE(h->gateway.requestCount(), 1);
            QVERIFY(h->gateway.lastRequest().body.contains("\"cmd\":\"C2\""));
            QTRY_COMPARE(h->model()->commandHistory().size(), 4);
            QCOMPARE(h->model()->commandHistory().last(), QStringLiteral("C2"));
        } else {
            // That nothing is sent cannot be polled for; the wait gives a stray request time to
            // show up.
            QTest::qWait(50);
            QCOMPARE(h->gateway.requestCount(), 0);
            QCOMPARE(h->model()->terminalContent(), before);
            QCOMPARE(h->model()->commandHistory().size(), 3);
        }
    }
};

QTEST_MAIN(TestHistorySheet)
#include "tst_history_sheet.moc"
