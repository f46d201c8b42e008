/*
 * Checks how the terminal's font size steps, is clamped, is stored and is read back. A zoom object
 * works on a provider, which saves through a preferences store: either an ini file in a temporary
 * folder, or that file behind a debouncing writer. A counting store in the file's place shows how
 * many writes get through the writer. Providers are built by a helper that waits for their
 * preferences to load, so each test starts from a settled state.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_zoom.h"
#include "services/in_memory_credential_store.h"
#include "services/settings_preferences_store.h"
#include "workspace/debounced_preferences_store.h"

using namespace std::chrono_literals;

namespace {

// The preferences file, counting the writes that reach it.
class CountingStore : public SettingsPreferencesStore {
public:
    using SettingsPreferencesStore::SettingsPreferencesStore;
    // Counts only the zoom's key, so other settings the provider saves do not disturb the numbers.
    // As this is a plain function handing on the base's task, and no coroutine itself, the count
    // rises at the call.
    QCoro::Task<void> setString(QString key, QString value) override {
        if (key == TerminalZoom::preferenceKey)
            ++writes;
        return SettingsPreferencesStore::setString(std::move(key), std::move(value));
    }
    int writes = 0;
};

// Blocks until the preferences are loaded. The store is shared, so a test can keep its own pointer
// and inspect the store while the provider uses it.
std::unique_ptr<TerminalProvider> providerOn(std::shared_ptr<PreferencesStore> prefs) {
    TerminalProvider::Environment environment{QStringLiteral("http://127.0.0.1:9/api/v1"),
                                              std::move(prefs),
                                              std::make_shared<InMemoryCredentialStore>()};
    auto provider = std::make_unique<TerminalProvider>(std::move(environment));
    QCoro::waitFor(provider->preferencesLoaded());
    return provider;
}

// Puts the provider straight on the file store, with no debouncing between.
std::unique_ptr<TerminalProvider> providerOn(const QString& iniPath) {
    return providerOn(std::make_shared<SettingsPreferencesStore>(iniPath));
}

} // namespace

class TstTerminalZoom : public QObject {
    Q_OBJECT

private slots:
    // Steps grow with the size: 13 goes to 14, but 16 goes to 18. A size between steps moves to
    // the next step in the chosen direction, so 17 becomes 18 or 16. At 8 and 32 a further step
    // changes nothing.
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
        // The starting size is kept as given, not rounded to a step; the rows starting from 17
        // rely on that.
        zoom.setFontPixels(from);
        // An action without a name of its own is a direct set: mid(4) drops "set ", so "set 40"
        // asks for 40 and ends at 32.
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
            // The inner scope ends the first provider and zoom before the second pair reads the
            // file, as a restart would.
            auto provider = providerOn(ini);
            TerminalZoom zoom(provider.get());
            QCOMPARE(zoom.fontPixels(), TerminalZoom::defaultPixels);
            QSignalSpy changed(&zoom, &TerminalZoom::fontPixelsChanged);
            zoom.zoomIn();
            zoom.zoomIn();
            QCOMPARE(changed.count(), 2);
            // Waits inside the scope, while the provider is still alive, until the write has
            // reached the file. Two steps from 13 give 15.
            QVERIFY(QTest::qWaitFor([&] {
                return QSettings(ini, QSettings::IniFormat)
                           .value("terminal_font_size")
                           .toString() == u"15";
            }));
        }
        auto provider = providerOn(ini);
        TerminalZoom zoom(provider.get());
        // Polled rather than compared at once, so the stored size may also arrive shortly after
        // the zoom is built.
        QVERIFY(QTest::qWaitFor([&] { return zoom.fontPixels() == 15; }));
    }

    // Through the settings writer, a burst of steps reaches the file once, with
    // the last size, after the steps stop; none is written on the key path.
    void burstOfStepsIsOneWrite() {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        auto file = std::make_shared<CountingStore>(ini);
        auto writer = std::make_shared<DebouncedPreferencesStore>(file, 150ms);
        auto provider = providerOn(writer);
        TerminalZoom zoom(provider.get());
        for (int i = 0; i < 8; ++i)
            zoom.zoomIn();
        zoom.zoomOut();
        QCOMPARE(zoom.fontPixels(), 24);
        // The event loop has not run since the steps, so a write here could only come from the
        // steps themselves.
        QCOMPARE(file->writes, 0);
        QTRY_COMPARE(file->writes, 1);
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("terminal_font_size").toString(),
                 QStringLiteral("24"));
        // Twice the writer's delay, long enough for a second, late write to show up.
        QTest::qWait(300);
        QCOMPARE(file->writes, 1);
    }

    // A flush (the program's end) writes the last step at once.
    void flushWritesTheLastStep() {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        auto file = std::make_shared<CountingStore>(ini);
        // With a delay of 60 seconds the timer cannot fire during the test, so the one write
        // counted below comes from the flush.
        auto writer = std::make_shared<DebouncedPreferencesStore>(file, 60s);
        auto provider = providerOn(writer);
        TerminalZoom zoom(provider.get());
        zoom.zoomOut();
        zoom.zoomOut();
        QCOMPARE(file->writes, 0);
        // The writer answers with the waiting value although the file has not been written, so
        // readers see the latest size, 11 after two steps from 13.
        QCOMPARE(writer->getString(TerminalZoom::preferenceKey), std::optional<QString>("11"));
        writer->flush();
        // Compared without polling: the write must have been made by the time flush returns.
        QCOMPARE(file->writes, 1);
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("terminal_font_size").toString(),
                 QStringLiteral("11"));
    }

    // Stored values outside 8 to 32 fall back to the default and are not clamped, unlike sizes set
    // directly: "33" gives 13, while setting 40 gives 32. Surrounding spaces are tolerated.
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
