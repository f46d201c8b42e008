#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_zoom.h"
#include "services/in_memory_credential_store.h"
#include "services/settings_preferences_store.h"

namespace {

std::unique_ptr<TerminalProvider> providerOn(const QString& iniPath) {
    TerminalProvider::Environment environment{QStringLiteral("http://127.0.0.1:9/api/v1"),
                                              std::make_shared<SettingsPreferencesStore>(iniPath),
                                              std::make_shared<InMemoryCredentialStore>()};
    auto provider = std::make_unique<TerminalProvider>(std::move(environment));
    QCoro::waitFor(provider->preferencesLoaded());
    return provider;
}

} // namespace

class TstTerminalZoom : public QObject {
    Q_OBJECT

private slots:
    void steps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("in from the default") << 13 << "in" << 14;
        QTest::newRow("out from the default") << 13 << "out" << 12;
        QTest::newRow("in, larger steps") << 16 << "in" << 18;
        QTest::newRow("in from between steps") << 17 << "in" << 18;
        QTest::newRow("out from between steps") << 17 << "out" << 16;
        QTest::newRow("in at the top") << 32 << "in" << 32;
        QTest::newRow("out at the bottom") << 8 << "out" << 8;
        QTest::newRow("reset") << 24 << "reset" << 13;
        QTest::newRow("set above the range") << 13 << "set 40" << 32;
        QTest::newRow("set below the range") << 13 << "set 2" << 8;
    }
    void steps() {
        QFETCH(int, from);
        QFETCH(QString, action);
        QFETCH(int, expected);
        QTemporaryDir folder;
        auto provider = providerOn(folder.filePath(QStringLiteral("prefs.ini")));
        TerminalZoom zoom(provider.get());
        zoom.setFontPixels(from);
        if (action == u"in")
            zoom.zoomIn();
        else if (action == u"out")
            zoom.zoomOut();
        else if (action == u"reset")
            zoom.reset();
        else
            zoom.setFontPixels(action.mid(4).toInt());
        QCOMPARE(zoom.fontPixels(), expected);
    }

    // The size is kept in the preferences under its own key and read at the
    // next start; the Part's keys are left as they were.
    void keptAcrossStarts() {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        {
            auto provider = providerOn(ini);
            TerminalZoom zoom(provider.get());
            QCOMPARE(zoom.fontPixels(), TerminalZoom::defaultPixels);
            QSignalSpy changed(&zoom, &TerminalZoom::fontPixelsChanged);
            zoom.zoomIn();
            zoom.zoomIn();
            QCOMPARE(changed.count(), 2);
            QVERIFY(QTest::qWaitFor([&] {
                return QSettings(ini, QSettings::IniFormat)
                           .value("terminal_font_size")
                           .toString() == u"15";
            }));
        }
        auto provider = providerOn(ini);
        TerminalZoom zoom(provider.get());
        QVERIFY(QTest::qWaitFor([&] { return zoom.fontPixels() == 15; }));
    }

    void storedNonsenseGivesTheDefault_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("in range") << "20" << 20;
        QTest::newRow("spaces") << " 9 " << 9;
        QTest::newRow("too large") << "33" << 13;
        QTest::newRow("too small") << "7" << 13;
        QTest::newRow("not a number") << "big" << 13;
        QTest::newRow("empty") << "" << 13;
    }
    void storedNonsenseGivesTheDefault() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QCOMPARE(TerminalZoom::parse(stored), expected);
    }
};

QTEST_MAIN(TstTerminalZoom)
#include "tst_terminal_zoom.moc"
