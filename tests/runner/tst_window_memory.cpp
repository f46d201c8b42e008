/*
 * Tests how a window's placement is stored, read back and fitted to the screens. The table tests
 * call WindowMemory directly with screens and INI files of their own, while the last two open real
 * host windows that read and write the app's settings file. Since that file is shared state, it is
 * cleared before each test and once more at the end. openMoveAndClose plays one run of the
 * program, so calling it twice shows what the second start takes over from the first.
 */
#include "engine/engine_project.h"
#include "host_window.h"
#include "window_memory.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString buildDir() {
    return qEnvironmentVariable("SABLO_BUILD_DIR");
}

} // namespace

class TstWindowMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Must come before any path is asked for: test mode moves the writable locations to
        // folders of their own, away from the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(QFile::exists(buildDir() + "/data/app.so"), "the app library is built");
    }
    void init() { forget(); }
    void cleanupTestCase() { forget(); }

    void clampToScreens_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("expected");
        // (The offscreen screen of the tests is 800 x 600.)
        // Two screens side by side: 0..1919 and 1920..3199 (1280 x 1024).
        QTest::newRow("inside") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
        QTest::newRow("on the second screen")
            << QRect(2000, 50, 800, 600) << QRect(2000, 50, 800, 600);
        // 420 of the 800 columns lie on the first screen and 380 on the second, so the first one
        // wins and the left edge moves back to 1920 - 800 = 1120.
        QTest::newRow("over the right edge")
            << QRect(1500, 100, 800, 600) << QRect(1120, 100, 800, 600);
        // Only 120 columns are on the first screen and 680 on the second, so the window moves
        // right to 1920 to fit there.
        QTest::newRow("mostly on the second")
            << QRect(1800, 100, 800, 600) << QRect(1920, 100, 800, 600);
        // No screen is touched, so the window goes to the near end of the second one: its columns
        // end before 3200, and 3200 - 800 = 2400.
        QTest::newRow("screen gone, to the right")
            << QRect(5000, 100, 800, 600) << QRect(2400, 100, 800, 600);
        // Only the top has to move here; the left edge already fits and is kept.
        QTest::newRow("screen gone, above")
            << QRect(100, -2000, 800, 600) << QRect(100, 0, 800, 600);
        // The size is cut to the screen's 1280 x 1024 first, which leaves the screen's own corner
        // as the one place that fits.
        QTest::newRow("larger than the screen")
            << QRect(2000, 0, 2000, 1500) << QRect(1920, 0, 1280, 1024);
    }
    void clampToScreens() {
        QFETCH(QRect, geometry);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(WindowMemory::clampToScreens(geometry, screens), expected);
    }

    void unreadableStoreIsAFirstStart_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("missing") << QString();
        QTest::newRow("three numbers") << "1,2,3";
        QTest::newRow("not numbers") << "a,b,c,d";
        // Four numbers are not enough: a width of zero is no usable window.
        QTest::newRow("no size") << "10,10,0,720";
        // Hand-edited values whose edges overflow an int in QRect.
        QTest::newRow("left at INT_MAX") << "2147483647,10,1280,720";
        QTest::newRow("right edge past INT_MAX") << "2147482000,10,1280,720";
        // 2147483000 + 720 is 2147483720, which is more than the largest int, 2147483647.
        QTest::newRow("bottom edge past INT_MAX") << "10,2147483000,1280,720";
        QTest::newRow("width INT_MAX") << "10,10,2147483647,720";
        QTest::newRow("height INT_MAX") << "10,10,1280,2147483647";
        // This left edge fits an int and adding the width does not overflow, yet it is refused, so
        // there is a limit on the low side too. It lies beyond the -50000 of the readable rows.
        QTest::newRow("left at INT_MIN") << "-2147483648,10,1280,720";
        QTest::newRow("all at INT_MAX") << "2147483647,2147483647,2147483647,2147483647";
        // This one fails a step earlier, as the number itself does not fit an int.
        QTest::newRow("beyond int") << "99999999999,10,1280,720";
        QTest::newRow("negative size") << "10,10,-1280,720";
    }
    void unreadableStoreIsAFirstStart() {
        QFETCH(QString, stored);
        QTemporaryDir folder;
        // The folder is declared first so that it outlives the settings, which may still write
        // their file when they are destroyed.
        QSettings settings(folder.filePath("prefs.ini"), QSettings::IniFormat);
        // A null string stands for a key that was never written, so the first row tests an empty
        // store rather than an empty value.
        if (!stored.isNull())
            settings.setValue(WindowMemory::geometryKey, stored);
        QVERIFY(!WindowMemory::load(settings).has_value());
    }

    // What can be read is kept, trimmed, however far off the screens it lies
    // (the clamp brings it back).
    void readableStoreIsKept_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("plain") << "100,80,600,400" << QRect(100, 80, 600, 400);
        QTest::newRow("blanks") << " 100 , 80 , 600 , 400 " << QRect(100, 80, 600, 400);
        QTest::newRow("far left, above")
            << "-50000,-40000,800,600" << QRect(-50000, -40000, 800, 600);
        QTest::newRow("a wide wall of screens")
            << "30000,0,7680,4320" << QRect(30000, 0, 7680, 4320);
    }
    void readableStoreIsKept() {
        QFETCH(QString, stored);
        QFETCH(QRect, geometry);
        QTemporaryDir folder;
        QSettings settings(folder.filePath("prefs.ini"), QSettings::IniFormat);
        settings.setValue(WindowMemory::geometryKey, stored);
        const auto placement = WindowMemory::load(settings);
        QVERIFY(placement.has_value());
        QCOMPARE(placement->geometry, geometry);
    }

    // A hostile stored geometry opens the window where a first start does.
    void hostileStoreOpensAtTheDefaultPlace() {
        {
            // The inner scope matters: QSettings writes its pending changes at the latest when it
            // is destroyed, which here is before the window opens.
            QSettings settings = storedPreferences();
            settings.setValue(WindowMemory::geometryKey, "2147483000,2147483000,1280,720");
        }
        // An empty QRect is not valid, so the window is not moved and the result is just the place
        // where it opened.
        const QRect opened = openMoveAndClose({}, false);
        QCOMPARE(opened, QRect(10, 10, 1280, 720));
    }

    // The first start keeps the host's own placement; the next one opens
    // where the window was left, maximised again if it was.
    void restoredAtTheNextStart() {
        // The returned rectangle is the one before the move, so the first run reports the default
        // place although it leaves the window at 100,80.
        const QRect first = openMoveAndClose(QRect(100, 80, 600, 400), false);
        QCOMPARE(first, QRect(10, 10, 1280, 720));
        // This run opens at the place left by the first and is closed while maximised, which sets
        // up the third start below.
        const QRect second = openMoveAndClose({}, true);
        QCOMPARE(second, QRect(100, 80, 600, 400));

        HostWindow window(EngineProject::forDataFolder((buildDir() + "/data").toStdString()));
        QVERIFY(window.Open("Sablo", {10, 10}, {1280, 720}));
        QTRY_VERIFY(window.windowHandle()->isVisible());
        QTRY_VERIFY(window.windowHandle()->isMaximized());
        // The place to return to after maximising must survive as well: had the maximised
        // rectangle been stored as the geometry, this would not be 600 x 400.
        QCOMPARE(window.windowHandle()->normalGeometry(), QRect(100, 80, 600, 400));
    }

private:
    // The file the app registers at its start, named before it has started.
    static QSettings storedPreferences() {
        // Qt builds the config path from the organization name, so the name has to be set before
        // the path is asked for.
        QCoreApplication::setOrganizationName(QStringLiteral("Sablo"));
        // QSettings can be neither copied nor moved. Returning the unnamed object builds it
        // directly in the caller's variable, which a named local would not allow.
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                             "/Sablo/Sablo.ini",
                         QSettings::IniFormat);
    }

    static void forget() {
        QSettings settings = storedPreferences();
        settings.remove(WindowMemory::geometryKey);
        settings.remove(WindowMemory::maximizedKey);
    }

    // Opens the window, returns where it opened, then moves it to `moveTo`
    // (when valid), maximises it if asked, and closes it.
    static QRect openMoveAndClose(const QRect& moveTo, bool maximize) {
        // A failure here returns an empty rectangle, which then fails the caller's comparison,
        // since QVERIFY cannot be used in a function that returns a value.
        HostWindow window(EngineProject::forDataFolder((buildDir() + "/data").toStdString()));
        if (!window.Open("Sablo", {10, 10}, {1280, 720}))
            return {};
        QWidget* native = window.windowHandle();
        if (!QTest::qWaitFor([&] { return native->isVisible(); }))
            return {};
        // Read before the move and before maximising, both of which change it.
        const QRect opened = native->geometry();
        if (moveTo.isValid())
            native->setGeometry(moveTo);
        if (maximize) {
            native->showMaximized();
            (void)QTest::qWaitFor([&] { return native->isMaximized(); });
        }
        // The close finishes through the event loop. Waiting until the handle is null lets this
        // run end before the next one starts; `native` must not be used after this line.
        native->close();
        (void)QTest::qWaitFor([&] { return window.windowHandle() == nullptr; });
        return opened;
    }
};

QTEST_MAIN(TstWindowMemory)
#include "tst_window_memory.moc"
