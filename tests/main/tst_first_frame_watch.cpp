/*
 * Checks that a callback given to FirstFrameWatch::after runs a single time, once the window
 * around the given widget is exposed. The rows cover a widget that is the window, one inside a
 * window, and one added to a window already up. A second test destroys the widget first and
 * expects no run.
 */
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "main/first_frame_watch.h"

// Work deferred past the first frame (the window icon, the credential store)
// must still happen once the window is up, once, wherever the root lies.
class TestFirstFrameWatch : public QObject {
    Q_OBJECT

private slots:
    void runsOnceTheWindowIsUp_data() {
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("root is the window") << false << false;
        QTest::newRow("root inside a window") << true << false;
        QTest::newRow("root put into a shown window") << true << true;
    }
    void runsOnceTheWindowIsUp() {
        QFETCH(bool, inside);
        QFETCH(bool, shownFirst);
        QWidget window;
        window.resize(200, 100);
        if (shownFirst) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        auto* root = new QWidget(inside ? &window : nullptr);
        // Inside a window the parent deletes root, so ownRoot stays empty; otherwise ownRoot is
        // the only owner.
        std::unique_ptr<QWidget> ownRoot(inside ? nullptr : root);
        int runs = 0;
        bool exposedWhenRun = false;
        FirstFrameWatch::after(root, [&] {
            ++runs;
            exposedWhenRun = root->window()->windowHandle()->isExposed();
        });
        QTest::qWait(20);
        QCOMPARE(runs, 0);

        // A child added to a shown window stays hidden until it is shown itself, so even the third
        // row had nothing to run before this.
        root->show();
        if (inside && !shownFirst)
            window.show();
        QVERIFY(QTest::qWaitForWindowExposed(root->window()));
        QTRY_COMPARE(runs, 1);
        QVERIFY(exposedWhenRun);
        // Hidden and shown again: not again.
        root->window()->hide();
        root->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(root->window()));
        QTest::qWait(20);
        QCOMPARE(runs, 1);
    }

    void aRootGoneBeforeItsWindowCameUpRunsNothing() {
        int runs = 0;
        {
            QWidget root;
            FirstFrameWatch::after(&root, [&] { ++runs; });
        }
        QTest::qWait(20);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestFirstFrameWatch)
#include "tst_first_frame_watch.moc"
