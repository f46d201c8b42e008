#include "engine/engine.h"
#include "engine/engine_project.h"
#include "engine/engine_view.h"
#include "engine/first_frame_cover.h"
#include "engine/view_controller.h"
#include "host_window.h"
#include "window_memory.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString buildDir() {
    return qEnvironmentVariable("SABLO_BUILD_DIR");
}

} // namespace

class TstHostWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(QFile::exists(buildDir() + "/data/app.so"), "the app library is built");
    }
    // A closed window leaves its placement for the next start; each test
    // here starts as the very first start does.
    void init() {
        // The file the app registers at its start, named before it has started.
        QCoreApplication::setOrganizationName(QStringLiteral("Sablo"));
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                               "/Sablo/Sablo.ini",
                           QSettings::IniFormat);
        settings.remove(WindowMemory::geometryKey);
        settings.remove(WindowMemory::maximizedKey);
    }

    void staysHiddenUntilTheFirstFrameIsDrawn() {
        HostWindow window(EngineProject::forDataFolder((buildDir() + "/data").toStdString()));
        QVERIFY(window.Open("Sablo", {10, 10}, {1280, 720}));
        QWidget* native = window.windowHandle();
        QVERIFY(native != nullptr);
        QVERIFY(!native->isVisible());
        QCOMPARE(window.viewController()->view()->framesDrawn(), 0);

        QTRY_VERIFY(native->isVisible());
        QVERIFY(window.viewController()->view()->framesDrawn() >= 1);
        // The frame drawn while hidden is shown once and then leaves the
        // widgets to paint themselves.
        QTRY_VERIFY(window.viewController()->view()->findChildren<FirstFrameCover*>().isEmpty());
        QCOMPARE(native->windowTitle(), QString("Sablo"));
        // The offscreen screen runs at 96 DPI: logical and physical pixels agree.
        QCOMPARE(native->geometry(), QRect(10, 10, 1280, 720));
        QCOMPARE(window.ClientArea().size(), QSize(1280, 720));
        // The app's view fills the window.
        QTRY_COMPARE(window.viewController()->view()->size(), QSize(1280, 720));
    }

    // The close button goes through the app (which has no session here) and
    // then destroys the window and the engine with it.
    void closeButtonAsksTheAppThenDestroys() {
        HostWindow window(EngineProject::forDataFolder((buildDir() + "/data").toStdString()));
        QVERIFY(window.Open("Sablo", {10, 10}, {1280, 720}));
        QTRY_VERIFY(window.windowHandle() && window.windowHandle()->isVisible());
        QVERIFY(window.viewController()->engine()->resolveAppSymbol("sablo_app_before_close"));

        QVERIFY(window.windowHandle()->close());
        QTRY_VERIFY(window.windowHandle() == nullptr);
        QVERIFY(window.viewController() == nullptr);
    }

    void failsWithoutTheAppLibrary() {
        QTemporaryDir empty;
        HostWindow window(EngineProject::forDataFolder(empty.path().toStdString()));
        QVERIFY(!window.Open("Sablo", {10, 10}, {1280, 720}));
        QVERIFY(window.viewController() == nullptr);
        QVERIFY(window.windowHandle() == nullptr || !window.windowHandle()->isVisible());
    }

    void programWithoutItsDataExitsWithOne() {
        // A copy of the program without the data folder beside it.
        QTemporaryDir dir;
        const QString program = dir.filePath("sablo");
        QVERIFY(QFile::copy(buildDir() + "/sablo", program));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(program, {});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("Failed to create view controller.\n"));
    }
};

QTEST_MAIN(TstHostWindow)
#include "tst_host_window.moc"
