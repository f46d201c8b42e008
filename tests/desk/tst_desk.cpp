/*
 * Checks that TerminalProvider areas built on one Desk share its preferences, secrets and
 * settings: a secret is read once, a change is written once, and the areas are told of it.
 * Counting stores wrap in-memory ones to show what gets through to storage, while the tests with
 * an ini file read it back with QSettings. An area loads its preferences asynchronously, so the
 * tests wait on preferencesLoaded before they check its state.
 */
#include <QCoroTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "desk/desk.h"
#include "main/orvex_app.h"
#include "providers/terminal_provider.h"
#include "services/credential_store.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/preferences_store.h"
#include "services/settings_preferences_store.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/workspace.h"

using namespace std::chrono_literals;

namespace {

// Counts what reaches the store behind it, key by key.
class CountingPreferences : public PreferencesStore {
public:
    explicit CountingPreferences(std::shared_ptr<PreferencesStore> store)
        : m_store(std::move(store)) {}
    std::optional<QString> getString(const QString& key) const override {
        return m_store->getString(key);
    }
    QCoro::Task<void> setString(QString key, QString value) override {
        // Counted before the inner store is awaited, so a write shows as soon as it is asked for,
        // finished or not.
        ++writes[key];
        co_await m_store->setString(key, value);
    }
    QHash<QString, int> writes;

private:
    std::shared_ptr<PreferencesStore> m_store;
};

// Counts reads by key, and answers writes only after `writeDelay`, as a
// keyring that asks the desktop to unlock would.
class CountingCredentials : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads[key];
        co_return co_await m_store.read(key);
    }
    QCoro::Task<void> write(QString key, QString secret) override {
        // With the default delay of zero no timer is made and the write goes straight on.
        // Otherwise the timer lives in the coroutine's frame, so it survives the suspension it
        // causes.
        if (writeDelay > 0ms) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(writeDelay);
            co_await timer;
        }
        co_await m_store.write(key, secret);
    }
    QCoro::Task<void> remove(QString key) override { co_await m_store.remove(key); }
    bool isAvailable() const override { return m_store.isAvailable(); }

    QHash<QString, int> reads;
    std::chrono::milliseconds writeDelay{0};

private:
    InMemoryCredentialStore m_store;
};

// JSON written with single quotes, for legibility.
QString json(const char* text) {
    // Replaces every single quote, so the text cannot hold an apostrophe of its own: {'port':1}
    // becomes {"port":1}.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// Each call makes a new area with its own provider, but areas given the same desk pointer share
// everything the desk holds.
std::unique_ptr<TerminalProvider> areaOn(std::shared_ptr<Desk> desk) {
    TerminalProvider::Environment environment;
    environment.gatewayUrl = QStringLiteral("http://127.0.0.1:9/api/v1");
    environment.desk = std::move(desk);
    return std::make_unique<TerminalProvider>(std::move(environment));
}

} // namespace

class TestDesk : public QObject {
    Q_OBJECT

private slots:
    // Nine areas open one after another on the same desk. The read count of each secret must stay
    // at 1 where separate loading would bring it to 9.
    void nineAreasReadEachSecretOnceAndWriteAShortcutOnce() {
        auto memory = std::make_shared<InMemoryPreferencesStore>();
        auto prefs = std::make_shared<CountingPreferences>(memory);
        auto credentials = std::make_shared<CountingCredentials>();
        QCoro::waitFor(
            memory->setString("orvex_accounts", json("[{'name':'A','username':'u',"
                                                     "'password':'','host':'h','port':1,"
                                                     "'ssl':false},{'name':'B',"
                                                     "'username':'v','password':'',"
                                                     "'host':'h','port':2,'ssl':false}]")));
        QCoro::waitFor(memory->setString(
            "llm_config", json("{'baseUrl':'https://api.example/v1','apiKey':'','model':'m'}")));
        QCoro::waitFor(memory->setString("network_proxy_mode", "manual"));
        QCoro::waitFor(memory->setString("network_proxy_host", "proxy.example"));
        QCoro::waitFor(memory->setString("network_proxy_port", "3128"));
        QCoro::waitFor(memory->setString("network_proxy_user", "p"));
        QCoro::waitFor(credentials->write(credential_keys::accountPassword("A"), "pa"));
        QCoro::waitFor(credentials->write(credential_keys::accountPassword("B"), "pb"));
        QCoro::waitFor(credentials->write(credential_keys::llmApiKey(), "sk"));
        QCoro::waitFor(credentials->write(QStringLiteral("proxy-password"), "pp"));

        // Made after the stores are filled, so whatever the desk loads is already there.
        auto desk = std::make_shared<Desk>(prefs, credentials);
        std::vector<std::unique_ptr<TerminalProvider>> areas;
        for (int i = 0; i < 9; ++i) {
            areas.push_back(areaOn(desk));
            // Each area finishes loading before the next one opens, so a later area finds the
            // secrets already read and must not ask for them again.
            QCoro::waitFor(areas.back()->preferencesLoaded());
        }
        QCOMPARE(credentials->reads.value(credential_keys::accountPassword("A")), 1);
        QCOMPARE(credentials->reads.value(credential_keys::accountPassword("B")), 1);
        QCOMPARE(credentials->reads.value(credential_keys::llmApiKey()), 1);
        QCOMPARE(credentials->reads.value(QStringLiteral("proxy-password")), 1);
        for (const auto& area : areas) {
            QCOMPARE(area->accountRecords().size(), 2);
            QCOMPARE(area->llmConfig()->apiKey(), QStringLiteral("sk"));
        }

        // The spies are attached after loading, so signals sent during loading do not add to the
        // single one expected below. QSignalSpy is a QObject and cannot be copied or moved, so the
        // vector holds pointers.
        std::vector<std::unique_ptr<QSignalSpy>> notified;
        for (const auto& area : areas)
            notified.push_back(
                std::make_unique<QSignalSpy>(area.get(), &TerminalProvider::changed));
        // Forgets writes made so far. The size of 1 checked below then shows that adding a
        // shortcut touched no key but orvex_shortcuts.
        prefs->writes.clear();
        QCoro::waitFor(areas[4]->addShortcut("新", "AV PEKSHA"));
        QCOMPARE(prefs->writes.value("orvex_shortcuts"), 1);
        QCOMPARE(prefs->writes.size(), 1);
        // The shortcut went in through areas[4], yet each of the nine must report one change and
        // hold the new entry last.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            QCOMPARE(notified[i]->count(), 1);
            QCOMPARE(areas[i]->shortcuts().last().value("cmd"), QStringLiteral("AV PEKSHA"));
        }

        // One zoom step, one write, whichever area took it.
        prefs->writes.clear();
        desk->terminal().setFontPixels(20);
        // Nothing is awaited after the zoom step, so the write must reach the counting store
        // within the call itself.
        QCOMPARE(prefs->writes.value(DeskTerminal::fontSizeKey), 1);
    }

    // The second shortcut is added before the first task is awaited, while the debounced store may
    // still be holding the first write. If the second area worked from a list of its own, its
    // write would replace the one that holds 甲.
    void shortcutsAddedAHundredMillisecondsApartAreBothKept() {
        QTemporaryDir folder;
        const QString ini = folder.filePath("prefs.ini");
        auto prefs = std::make_shared<DebouncedPreferencesStore>(
            std::make_shared<SettingsPreferencesStore>(ini));
        auto desk = std::make_shared<Desk>(prefs, std::make_shared<InMemoryCredentialStore>());
        auto first = areaOn(desk);
        auto second = areaOn(desk);
        QCoro::waitFor(first->preferencesLoaded());
        QCoro::waitFor(second->preferencesLoaded());

        // A QCoro task starts running when it is called, so this add is under way during the 100
        // ms wait; waitFor below only sees it to its end.
        auto one = first->addShortcut("甲", "AV PEKSHA");
        QTest::qWait(100);
        auto two = second->addShortcut("乙", "AV SHAPEK");
        QCoro::waitFor(std::move(one));
        QCoro::waitFor(std::move(two));
        for (const auto* area : {first.get(), second.get()}) {
            const auto shortcuts = area->shortcuts();
            // Only the end of the list is checked, since other shortcuts may stand before these
            // two: with n entries, index n - 2 must be 甲 and n - 1 must be 乙.
            QCOMPARE(shortcuts.at(shortcuts.size() - 2).value("label"), QStringLiteral("甲"));
            QCOMPARE(shortcuts.last().value("label"), QStringLiteral("乙"));
        }
        // The debounced store may still be holding the last write, so it is pushed out before the
        // file is read.
        prefs->flush();
        const QString stored =
            QSettings(ini, QSettings::IniFormat).value("orvex_shortcuts").toString();
        QVERIFY2(stored.contains("甲") && stored.contains("乙"), qPrintable(stored));
    }

    void anAccountSavedRightBeforeTheCloseIsWritten() {
        QTemporaryDir folder;
        const QString ini = folder.filePath("prefs.ini");
        auto prefs = std::make_shared<DebouncedPreferencesStore>(
            std::make_shared<SettingsPreferencesStore>(ini));
        auto credentials = std::make_shared<CountingCredentials>();
        credentials->writeDelay = 300ms; // answers after the close has begun
        auto desk = std::make_shared<Desk>(prefs, credentials);
        // The app gets the same store and desk that the test holds, so what the close saves ends
        // up in the ini file read below.
        OrvexApp app([](std::shared_ptr<Desk> shared) { return areaOn(std::move(shared)); }, prefs,
                     desk);
        TerminalProvider* model = app.workspaces().first()->model();
        QCoro::waitFor(model->preferencesLoaded());

        model->addAccount("夜班", "h", 1, "u", "secret", false); // not awaited: the window closes
        bool done = false;
        // The 2 s passed here are well above the 300 ms the credential write takes. QTRY_VERIFY
        // keeps the event loop running, which the delayed write needs to finish. The callback
        // holds done by reference, so done must outlive the close.
        app.closeSession(2s, [&done] { done = true; });
        QTRY_VERIFY(done);
        const QString stored =
            QSettings(ini, QSettings::IniFormat).value("orvex_accounts").toString();
        QVERIFY2(stored.contains("夜班"), qPrintable(stored));
        // The password goes to the credential store; the account's entry in the preferences file
        // must not carry it.
        QVERIFY(!stored.contains("secret"));
    }

    void aSharedChangeNotifiesEachAreaOnceAndIsTyped() {
        auto desk = std::make_shared<Desk>(std::make_shared<InMemoryPreferencesStore>(),
                                           std::make_shared<InMemoryCredentialStore>());
        auto first = areaOn(desk);
        auto second = areaOn(desk);
        QCoro::waitFor(second->preferencesLoaded());
        // One spy listens to the general signal and two to typed ones. Changing the assistant's
        // confirmation must send changed and llmConfigChanged once each and shortcutsChanged not
        // at all. They are attached after loading, so only the change made below counts.
        QSignalSpy changed(second.get(), &TerminalProvider::changed);
        QSignalSpy shortcuts(second.get(), &TerminalProvider::shortcutsChanged);
        QSignalSpy llm(second.get(), &TerminalProvider::llmConfigChanged);
        QCoro::waitFor(first->setConfirmAssistantCommands(true));
        QVERIFY(second->confirmAssistantCommands());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(llm.count(), 1);
        QCOMPARE(shortcuts.count(), 0);

        // The scrollback limit is the desk's: set in one area, held in both.
        first->setScrollbackLimit(1000, 0);
        // Checked with no wait in between, so the limit must reach the other area's buffer before
        // setScrollbackLimit returns.
        QCOMPARE(second->buffer().lineLimit(), 1000);
        // An area opened later starts with it.
        auto third = areaOn(desk);
        // The limit is checked after loading has finished, so loading must not put another value
        // in its place.
        QCoro::waitFor(third->preferencesLoaded());
        QCOMPARE(third->buffer().lineLimit(), 1000);
    }
};

QTEST_MAIN(TestDesk)
#include "tst_desk.moc"
