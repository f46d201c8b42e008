/*
 * Tests the application object: what it does with a live session and unsaved preferences on
 * closing, how it owns its work areas, how failing start steps are reported, and how theme and
 * icons come out. The tests that construct an app directly give it a model factory and a desk,
 * which is in memory except for one preferences file. The closing tests talk to a scripted local
 * gateway whose answers can be delayed, which decides whether the answer or the time limit comes
 * first. They then count the callbacks and the disconnect requests received.
 */
#include <QApplication>
#include <QCoroTask>
#include <QTest>
#include <stdexcept>

#include "desk/desk.h"
#include "main/app_start.h"
#include "main/orvex_app.h"
#include "main/platform_registration.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_zoom.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/settings_preferences_store.h"
#include "style/icons.h"
#include "style/theme.h"
#include "support/test_gateway_server.h"
#include "support/work_area_models.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/workspace.h"

#include <QSettings>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// A desk on stores of the test's own, in memory unless given.
std::shared_ptr<Desk> memoryDesk(std::shared_ptr<PreferencesStore> prefs = {}) {
    // The credentials stay in memory even when the caller brings its own preferences store.
    return std::make_shared<Desk>(prefs ? prefs : std::make_shared<InMemoryPreferencesStore>(),
                                  std::make_shared<InMemoryCredentialStore>());
}

OrvexApp::ModelFactory countingFactory(int* built) {
    // The lambda keeps only the pointer, so the caller's counter must live as long as the factory
    // is used. It goes up by one for each model built.
    return [built](std::shared_ptr<Desk> desk) {
        ++*built;
        TerminalProvider::Environment environment;
        environment.gatewayUrl = QStringLiteral("http://127.0.0.1:9/api/v1");
        environment.desk = std::move(desk);
        return std::make_unique<TerminalProvider>(std::move(environment));
    };
}

OrvexApp::ModelFactory gatewayFactory(const testsupport::TestGatewayServer& gateway) {
    return testsupport::modelsOn(gateway.baseUrl());
}

// A gateway that opens session "S1" after `connectDelay`; /disconnect answers
// after `delay`.
void scriptGateway(testsupport::TestGatewayServer& gateway, std::chrono::milliseconds delay,
                   std::chrono::milliseconds connectDelay = {}) {
    // The last field of a reply is its delay. Left at its default, connectDelay is 0 ms and the
    // session opens without a wait.
    gateway.reply("POST", "/api/v1/connect",
                  {200, "application/json", R"({"success":true,"session_id":"S1"})", connectDelay});
    gateway.reply("GET", "/api/v1/ad", {200, "application/json", R"({"content":""})", {}});
    gateway.reply("POST", "/api/v1/disconnect", {200, "application/json", "{}", delay});
}

TerminalProvider* homeModel(const OrvexApp& app) {
    // Relies on the app having a work area as soon as it is constructed, since first() must not be
    // called on an empty list.
    return app.workspaces().first()->model();
}

int disconnectsOf(const testsupport::TestGatewayServer& gateway) {
    int count = 0;
    // Counted by path, because other requests such as the connect are recorded in the same list.
    for (const auto& request : gateway.requests())
        count += request.path == "/api/v1/disconnect" ? 1 : 0;
    return count;
}

} // namespace

// Each test that needs an app or a gateway builds its own, so sessions and request counts do not
// carry over from one test to the next.
class TstOrvexApp : public QObject {
    Q_OBJECT

private slots:
    // Closing the window ends a live session at the gateway before the program goes.
    void closeSessionDisconnectsFirst() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 0ms);
        OrvexApp app(gatewayFactory(gateway), {}, memoryDesk());
        // The connect is waited for, so the close meets an open session and not a connect still
        // under way, which the next test covers.
        QVERIFY(QCoro::waitFor(homeModel(app)->connect()));
        int done = 0;
        app.closeSession(2s, [&done] { ++done; });
        // Still 0 right after the call: with a session to end, the callback comes later from the
        // event loop and not from within closeSession.
        QCOMPARE(done, 0);
        QTRY_COMPARE(done, 1);
        QCOMPARE(disconnectsOf(gateway), 1);
        QVERIFY(gateway.lastRequest().body.contains("\"session_id\":\"S1\""));
        QVERIFY(!homeModel(app)->isConnected());
        // Keeps the event loop running a little longer, so that a second callback would show in
        // the count.
        QTest::qWait(50);
        QCOMPARE(done, 1);
    }

    // A connect still out when the window closes opens a session at the
    // gateway; the close waits for it and ends that session too.
    void closeDuringConnectEndsTheSessionItOpens() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 0ms, 300ms);
        OrvexApp app(gatewayFactory(gateway), {}, memoryDesk());
        TerminalProvider* model = homeModel(app);
        // A QCoro task starts at once and goes on when the returned task is dropped. It has run up
        // to its first wait here, so isConnecting already holds on the next line.
        model->connect(); // runs on
        QVERIFY(model->isConnecting());
        int done = 0;
        app.closeSession(2s, [&done] { ++done; });
        QCOMPARE(done, 0);
        // The connect answers after 300 ms, well inside the 2 s limit, so the close has time to
        // learn the session's id and send the disconnect for it.
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 3000);
        QCOMPARE(disconnectsOf(gateway), 1);
        QVERIFY(gateway.lastRequest().body.contains("\"session_id\":\"S1\""));
        QVERIFY(!model->sessionId());
    }

    // A connect that outlasts the limit does not hold the program.
    void closeDuringAConnectLongerThanTheLimit() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 0ms, 1500ms);
        OrvexApp app(gatewayFactory(gateway), {}, memoryDesk());
        homeModel(app)->connect(); // runs on
        int done = 0;
        app.closeSession(200ms, [&done] { ++done; });
        // The limit ends at 200 ms and the connect answers at 1500 ms. Waiting 1000 ms at most
        // means that the callback cannot have come from the answer.
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 1000);
        // No session id has arrived by now, so there is nothing to disconnect.
        QCOMPARE(disconnectsOf(gateway), 0);
    }

    void closeSessionWithoutSessionIsImmediate() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 0ms);
        OrvexApp app(gatewayFactory(gateway), {}, memoryDesk());
        int done = 0;
        app.closeSession(2s, [&done] { ++done; });
        // With neither a session nor a connect under way the callback runs before closeSession
        // returns. A caller must have everything the callback uses ready before the call.
        QCOMPARE(done, 1);
        QCOMPARE(gateway.requestCount(), 0);
    }

    // A gateway that does not answer in time does not hold the program; the
    // late answer calls back no second time.
    void closeSessionWaitsNoLongerThanItsLimit() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 1500ms);
        OrvexApp app(gatewayFactory(gateway), {}, memoryDesk());
        QVERIFY(QCoro::waitFor(homeModel(app)->connect()));
        int done = 0;
        app.closeSession(100ms, [&done] { ++done; });
        // The disconnect answers only after 1500 ms, so a callback within 1000 ms comes from the
        // 100 ms limit.
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!homeModel(app)->isConnected(), 5000);
        QCOMPARE(done, 1);
        QCOMPARE(disconnectsOf(gateway), 1);
    }

    // The host destroys the app after the callback at the latest; a callback
    // after that would reach a window that is gone.
    void closeSessionNeverCallsBackAfterTheAppIsGone() {
        testsupport::TestGatewayServer gateway;
        scriptGateway(gateway, 300ms);
        // Declared outside the block, so a callback that came after the app's end would still have
        // a living counter to write to.
        int done = 0;
        {
            OrvexApp app(gatewayFactory(gateway), {}, memoryDesk());
            QVERIFY(QCoro::waitFor(homeModel(app)->connect()));
            // The app is destroyed at the end of this block, with the 200 ms limit and the 300 ms
            // answer both still ahead.
            app.closeSession(200ms, [&done] { ++done; });
        }
        // 600 ms is past both the limit and the gateway's answer, so either would have called back
        // by now.
        QTest::qWait(600);
        QCOMPARE(done, 0);
    }

    // Zoom steps are written once, after they stop, not at every step; a close
    // before that writes the last one (a real preferences file).
    void closeWritesTheLastZoomStep() {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        const auto stored = [&ini] {
            return QSettings(ini, QSettings::IniFormat).value("terminal_font_size").toString();
        };
        // The 60 s pause is far longer than the test, so a value found in the file was written by
        // the close and not by the timer.
        auto preferences = std::make_shared<DebouncedPreferencesStore>(
            std::make_shared<SettingsPreferencesStore>(ini), 60s);
        // The app and the desk share one store, so the value left pending by the zoom is the one
        // the close has to write.
        OrvexApp app(testsupport::modelsOn(QStringLiteral("http://127.0.0.1:9/api/v1")),
                     preferences, memoryDesk(preferences));
        TerminalProvider* model = homeModel(app);
        // Loading must be over before the zoom steps, or a size that is loaded late could replace
        // them.
        QCoro::waitFor(model->preferencesLoaded());
        TerminalZoom* zoom = app.homeScreen()->state()->terminalZoom();
        for (int i = 0; i < 5; ++i)
            zoom->zoomIn();
        QCOMPARE(zoom->fontPixels(), 20);
        QTest::qWait(50);
        // A key that is not in the file reads as a null string, so this shows that none of the
        // five steps has been written yet.
        QCOMPARE(stored(), QString());
        QVERIFY(preferences->hasPending());

        int done = 0;
        app.closeSession(2s, [&done] { ++done; });
        // There is no session to end, so the callback is immediate, and the value must already be
        // in the file when it runs.
        QCOMPARE(done, 1);
        QCOMPARE(stored(), QStringLiteral("20"));
    }

    void titleAndHomeScreen() {
        int built = 0;
        OrvexApp app(countingFactory(&built), {}, memoryDesk());
        QCOMPARE(app.windowTitle(), QStringLiteral("SABLO"));
        // The home page is the only page at the start, and so the current one.
        QCOMPARE(app.pages()->currentWidget(), app.homePage());
        QCOMPARE(app.pages()->count(), 1);
    }

    // The app holds its work areas; the one today owns the model the factory
    // built, once, and the home screen, which shows that model.
    void workspaceOwnsModelAndScreen() {
        int built = 0;
        OrvexApp app(countingFactory(&built), {}, memoryDesk());
        QCOMPARE(built, 1);
        QCOMPARE(app.workspaces().size(), 1);
        Workspace* home = app.workspaces().first();
        QCOMPARE(home->screen(), app.homeScreen());
        QCOMPARE(app.homeScreen()->state()->terminalProvider(), home->model());

        auto* page = new QWidget;
        app.pages()->push(page);
        app.pages()->pop();
        QCOMPARE(app.pages()->currentWidget(), app.homePage());
        // Still 1: going to another page and back must not build a second model.
        QCOMPARE(built, 1);
    }

    // The screen never outlives the model it shows.
    void screenGoesBeforeItsModel() {
        int built = 0;
        // Declared before the app, so the lambdas can still append to it while the app is being
        // destroyed.
        QStringList gone;
        {
            OrvexApp app(countingFactory(&built), {}, memoryDesk());
            Workspace* home = app.workspaces().first();
            // destroyed is sent from the QObject destructor, so the order of the entries is the
            // order of destruction. Were the model to go first, the screen would be left pointing
            // at a deleted object.
            connect(home->screen(), &QObject::destroyed, this,
                    [&gone] { gone << QStringLiteral("screen"); });
            connect(home->model(), &QObject::destroyed, this,
                    [&gone] { gone << QStringLiteral("model"); });
        }
        QCOMPARE(gone, (QStringList{QStringLiteral("screen"), QStringLiteral("model")}));
    }

    void failingRegistrationReportsOneLineAndStartGoesOn() {
        QStringList lines;
        QStringList ran;
        // The throwing step stands in the middle, so the test sees both that the earlier step ran
        // and that the later one is still reached. The lambdas hold references to ran, which must
        // outlive the steps.
        std::vector<PlatformRegistration> steps{
            {QStringLiteral("file-system locations"), [&] { ran << QStringLiteral("files"); }},
            {QStringLiteral("preferences store"),
             [&] {
                 ran << QStringLiteral("prefs");
                 throw std::runtime_error("disk full");
             }},
            {QStringLiteral("link opener"), [&] { ran << QStringLiteral("links"); }},
        };
        int built = 0;
        std::unique_ptr<OrvexApp> app(AppStart::start(
            steps, [&lines](const QString& line) { lines << line; }, countingFactory(&built)));

        QCOMPARE(ran, (QStringList{QStringLiteral("files"), QStringLiteral("prefs"),
                                   QStringLiteral("links")}));
        // Three steps with one failure give one line, which must name the step and carry the
        // exception's text.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QLatin1String("preferences store")));
        QVERIFY(lines.first().contains(QLatin1String("disk full")));
        QVERIFY(lines.first().contains(QLatin1String("may not work as expected")));
        QVERIFY(app);
        QCOMPARE(app->windowTitle(), QStringLiteral("SABLO"));
        QCOMPARE(built, 1);
    }

    void nonStandardExceptionIsReportedToo() {
        QStringList lines;
        std::vector<PlatformRegistration> steps{
            {QStringLiteral("link opener"), [] { throw 42; }},
        };
        // An int carries no message, so the line is only checked for the step's name. runAll
        // returns 1 here, for the one step that failed.
        QCOMPARE(PlatformRegistration::runAll(steps, [&](const QString& l) { lines << l; }), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QLatin1String("link opener")));
    }

    // The frame around the terminal draws with the theme's dark background.
    void themedScreen() {
        Theme::apply(*qApp);
        int built = 0;
        OrvexApp app(countingFactory(&built), {}, memoryDesk());
        app.resize(1000, 600);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        TerminalProvider* model = homeModel(app);
        // The text mixes Chinese characters, an error line, a plain link and a bracketed one, so a
        // saved picture shows how each of them is drawn.
        model->insertAtCursor(
            QStringLiteral("Connected to host.example:9000\nSession: s-1\n> AV PEKSHA\n"
                           " 1  CA1501  DS# FA B9 Y0 PEKSHA 0800 1010 333 0^\n"
                           " 2  MU5101  DS! C8 Y4 PEKSHA 0900 1115 320 0^ 中文\n"
                           "ERROR: Command failed\nSee https://example.com/help and "
                           "[docs](https://example.com)\n> "));
        QTest::qWait(50);
        // grab draws the widget into a pixmap. For an image of 1000 x 600 pixels the point read
        // below is (960, 540).
        const QImage image = app.grab().toImage();
        // Bottom-right corner: below the text, inside the terminal area.
        QCOMPARE(image.pixelColor(image.width() - 40, image.height() - 60).rgba(),
                 Theme::screenBackground);
        // With the variable set, the picture is kept in that folder for someone to look at;
        // otherwise nothing is written.
        const QString dir = qEnvironmentVariable("SABLO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(image.save(dir + QStringLiteral("/orvex_app.png")));
    }

    void iconGlyphsByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("codePoint");
        QTest::newRow("content_copy") << QStringLiteral("content_copy") << 0xe14d;
        QTest::newRow("link_off") << QStringLiteral("link_off") << 0xe16f;
        QTest::newRow("psychology") << QStringLiteral("psychology") << 0xea4a;
        // A code point of 0 marks a name without a glyph.
        QTest::newRow("unknown") << QStringLiteral("no_such_icon") << 0;
    }
    void iconGlyphsByName() {
        QFETCH(QString, name);
        QFETCH(int, codePoint);
        const QString glyph = Icons::glyph(name);
        // An unknown name must give an empty string and a null icon. The return matters, since
        // glyph.at(0) below needs at least one character.
        if (codePoint == 0) {
            QVERIFY(glyph.isEmpty());
            QVERIFY(Icons::icon(name, Qt::green, 16).isNull());
            return;
        }
        // The code points in the table all fit in 16 bits, so one QChar holds the whole glyph and
        // at(0) below looks at all of it.
        QCOMPARE(glyph, QString(QChar(codePoint)));
        // The bundled icon font really has the glyph.
        QVERIFY(QFontMetrics(Icons::font(24)).inFont(glyph.at(0)));
        QVERIFY(!Icons::icon(name, Qt::green, 16).isNull());
    }
};

QTEST_MAIN(TstOrvexApp)
#include "tst_orvex_app.moc"
