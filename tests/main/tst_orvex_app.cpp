#include <QApplication>
#include <QTest>
#include <stdexcept>

#include "main/app_start.h"
#include "main/icons.h"
#include "main/orvex_app.h"
#include "main/platform_registration.h"
#include "main/theme.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"

namespace {

ProviderScope::Factory countingFactory(int* built) {
    return [built] {
        ++*built;
        TerminalProvider::Environment environment;
        environment.gatewayUrl = QStringLiteral("http://127.0.0.1:9/api/v1");
        environment.preferences = std::make_shared<InMemoryPreferencesStore>();
        environment.credentials = std::make_shared<InMemoryCredentialStore>();
        return std::make_unique<TerminalProvider>(std::move(environment));
    };
}

} // namespace

class TstOrvexApp : public QObject {
    Q_OBJECT

private slots:
    void titleAndHomeScreen() {
        int built = 0;
        OrvexApp app(countingFactory(&built));
        QCOMPARE(app.windowTitle(), QStringLiteral("SABLO"));
        QCOMPARE(app.pages()->currentWidget(), app.homeScreen());
        QCOMPARE(app.pages()->count(), 1);
    }

    // Every screen reaches the one model of the scope, created when the home
    // screen is first built.
    void oneSharedProvider() {
        int built = 0;
        OrvexApp app(countingFactory(&built));
        QCOMPARE(built, 1);
        TerminalProvider* model = app.scope()->provider();
        QCOMPARE(app.homeScreen()->state()->terminalProvider(), model);

        auto* page = new QWidget;
        app.pages()->push(page);
        QCOMPARE(ProviderScope::of(page), model);
        app.pages()->pop();
        QCOMPARE(app.pages()->currentWidget(), app.homeScreen());
        QCOMPARE(built, 1);
    }

    void failingRegistrationReportsOneLineAndStartGoesOn() {
        QStringList lines;
        QStringList ran;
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
        QCOMPARE(PlatformRegistration::runAll(steps, [&](const QString& l) { lines << l; }), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QLatin1String("link opener")));
    }

    // The frame around the terminal draws with the theme's dark background.
    void themedScreen() {
        Theme::apply(*qApp);
        int built = 0;
        OrvexApp app(countingFactory(&built));
        app.resize(1000, 600);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        TerminalProvider* model = app.scope()->provider();
        model->insertAtCursor(
            QStringLiteral("Connected to host.example:9000\nSession: s-1\n> AV PEKSHA\n"
                           " 1  CA1501  DS# FA B9 Y0 PEKSHA 0800 1010 333 0^\n"
                           " 2  MU5101  DS! C8 Y4 PEKSHA 0900 1115 320 0^ 中文\n"
                           "ERROR: Command failed\nSee https://example.com/help and "
                           "[docs](https://example.com)\n> "));
        QTest::qWait(50);
        const QImage image = app.grab().toImage();
        // Bottom-right corner: below the text, inside the terminal area.
        QCOMPARE(image.pixelColor(image.width() - 40, image.height() - 60).rgba(),
                 Theme::screenBackground);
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
        QTest::newRow("unknown") << QStringLiteral("no_such_icon") << 0;
    }
    void iconGlyphsByName() {
        QFETCH(QString, name);
        QFETCH(int, codePoint);
        const QString glyph = Icons::glyph(name);
        if (codePoint == 0) {
            QVERIFY(glyph.isEmpty());
            QVERIFY(Icons::icon(name, Qt::green, 16).isNull());
            return;
        }
        QCOMPARE(glyph, QString(QChar(codePoint)));
        // The bundled icon font really has the glyph.
        QVERIFY(QFontMetrics(Icons::font(24)).inFont(glyph.at(0)));
        QVERIFY(!Icons::icon(name, Qt::green, 16).isNull());
    }
};

QTEST_MAIN(TstOrvexApp)
#include "tst_orvex_app.moc"
