// The session model's saved settings against a real INI file and the
// in-memory credential store.
#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "services/credential_store.h"
#include "services/in_memory_credential_store.h"
#include "services/network_proxy.h"
#include "services/settings_preferences_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// The .invalid top-level domain is reserved and never resolves, so no test can reach a real server
// through this address. The client tests compare baseUrl() with it to show that the gateway is
// used, not the address in the language-model configuration.
const QString kGateway = QStringLiteral("https://gateway.test.invalid/api/v1");

// JSON written with single quotes, to keep the expectations readable.
QString j(const char* text) {
    // Replaces each apostrophe, so {'a':'b'} becomes {"a":"b"}. A text with a real apostrophe
    // can't be written this way, and a double quote inside a value has to be given already escaped
    // for JSON.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// The exact text a reset must store: no spaces, label before cmd, Chinese characters unescaped. It
// is compared as a string, so a change of key order or formatting fails the test even if the JSON
// means the same.
const QString kDefaultShortcutsJson =
    j("[{'label':'CP (清屏)','cmd':'CP'},{'label':'IG (忽略)','cmd':'IG'},"
      "{'label':'DA (显示地址)','cmd':'DA'},{'label':'QTE (查询票价)','cmd':'QTE'},"
      "{'label':'PN (下页)','cmd':'PN'},{'label':'MD (翻页)','cmd':'MD'},"
      "{'label':'XE (取消)','cmd':'XE'}]");

// Reduces each shortcut to its label and command, so the expected tables stay short. Other keys,
// such as color, are not seen by comparisons made through this helper and need a check of their
// own.
QList<QStringList> labelsAndCmds(const QList<TerminalProvider::Shortcut>& shortcuts) {
    QList<QStringList> result;
    for (const auto& shortcut : shortcuts)
        result.append({shortcut.value("label"), shortcut.value("cmd")});
    return result;
}

// QCoro::waitFor never returns when the task throws; this catches on the way.
template <typename Error> bool throws(QCoro::Task<void> task) {
    bool thrown = false;
    // The task is a parameter, not a capture, so it is moved into the coroutine frame and lives
    // there across suspensions. The flag is a reference to the local above, which stays valid
    // because waitFor returns only once this coroutine has finished.
    QCoro::waitFor([](QCoro::Task<void> task, bool& thrown) -> QCoro::Task<void> {
        try {
            // Awaiting rethrows what the task threw, which puts the exception inside this try
            // block.
            co_await std::move(task);
        } catch (const Error&) {
            // Only the requested type is caught. An exception of another type leaves the coroutine
            // and runs into the waitFor problem described above.
            thrown = true;
        }
    }(std::move(task), thrown));
    return thrown;
}

// get<std::string>() throws if the value is not a JSON string, so a comparison through this helper
// also checks the type: null or a number does not pass as text.
QString str(const Json& value) {
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// Each test gets an empty directory and an empty credential store from init(), then builds one or
// more models on them. A restart is imitated by calling start() again: the new model shares no
// object with the old one except the credential store, so what it knows must have come from there
// or from the INI file. The proxy setting is the exception, as it belongs to the process and not
// to the fixture.
class TestTerminalSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the models, while the test keeps its own handle to make the store unreachable or
    // asynchronous and to look at the secrets directly.
    std::shared_ptr<InMemoryCredentialStore> m_credentials;

    // Only names the path. The file does not exist until something is written, which the
    // first-start test relies on.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("sablo.ini")); }

    // Gives a new store object on each call, so two models in one test can share preferences only
    // through the file path.
    std::shared_ptr<SettingsPreferencesStore> prefs() const {
        return std::make_shared<SettingsPreferencesStore>(iniPath());
    }

    // A model on this test's stores, not yet loaded.
    std::unique_ptr<TerminalProvider> construct() const {
        // Aggregate initialisation goes by position: gateway address, preferences, credentials.
        // Tests that need to attach a signal spy before loading ends call this instead of start().
        return std::make_unique<TerminalProvider>(
            TerminalProvider::Environment{kGateway, prefs(), m_credentials});
    }

    std::unique_ptr<TerminalProvider> start() const {
        auto model = construct();
        // Runs an event loop until the stored values and secrets have been read, so callers can
        // check the model right away without polling.
        QCoro::waitFor(model->preferencesLoaded());
        return model;
    }

    // Writes through QSettings directly, past the model and its checks. This is how tests plant
    // damaged values, or records with clear-text passwords, that the model itself would not write.
    void storeValue(const QString& key, const QString& value) const {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(key, value);
        // Brings the value to disk now, before a model or fileBytes() reads the file.
        settings.sync();
    }

    // Reads through a temporary store, independent of the model under test. An empty optional
    // means the key was never written, which is different from a stored empty string.
    std::optional<QString> storedValue(const QString& key) const {
        return SettingsPreferencesStore(iniPath()).getString(key);
    }

    // Returns the whole file, so a search for a secret covers all keys and not just the one where
    // it is expected. A file that can't be opened gives an empty array, in which no text is found.
    QByteArray fileBytes() const {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Asks the credential store itself, not the model, so a password held only in the model's
    // memory does not show up here.
    std::optional<QString> secret(const QString& key) const {
        return QCoro::waitFor(m_credentials->read(key));
    }

    // Waits until the save is done, so the caller can read the file and the credential store on
    // the next line. The defaults let a test name only the fields it is about.
    void addAccount(TerminalProvider& model, const QString& name, const QString& host = "10.0.0.5",
                    qint64 port = 9000, const QString& user = "op", const QString& password = "",
                    bool ssl = false) {
        QCoro::waitFor(model.addAccount(name, host, port, user, password, ssl));
    }

private slots:
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so rows don't see each other's files or secrets. Assigning the new directory destroys the
    // previous one, which removes it from disk.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_credentials = std::make_shared<InMemoryCredentialStore>();
    }

    // --- start ----------------------------------------------------------------

    // The proxy stored by an earlier run is the one the clients use once the
    // model has loaded, not the system's until the settings page is saved again.
    void storedProxyIsAppliedAtStart() {
        // The proxy is process-wide, so it is set to its defaults first. Otherwise a value left by
        // earlier code could make the checks below pass without the model having applied anything.
        NetworkProxy::apply(ProxySettings{});
        storeValue(QStringLiteral("network_proxy_mode"), QStringLiteral("manual"));
        storeValue(QStringLiteral("network_proxy_host"), QStringLiteral("proxy.desk.example"));
        // The port is stored as text and must come back as the number 3128.
        storeValue(QStringLiteral("network_proxy_port"), QStringLiteral("3128"));
        auto model = start();
        QCOMPARE(NetworkProxy::current().mode, ProxySettings::Mode::Manual);
        QCOMPARE(NetworkProxy::current().host, QStringLiteral("proxy.desk.example"));
        QCOMPARE(NetworkProxy::current().port, 3128);
        // Puts the defaults back so that later tests in this process don't run with the manual
        // proxy.
        NetworkProxy::apply(ProxySettings{});
    }

    void firstStartHasDefaultsAndWritesNothing() {
        auto model = start();
        QCOMPARE(labelsAndCmds(model->shortcuts()), (QList<QStringList>{{"CP (清屏)", "CP"},
                                                                        {"IG (忽略)", "IG"},
                                                                        {"DA (显示地址)", "DA"},
                                                                        {"QTE (查询票价)", "QTE"},
                                                                        {"PN (下页)", "PN"},
                                                                        {"MD (翻页)", "MD"},
                                                                        {"XE (取消)", "XE"}}));
        QVERIFY(model->savedAccounts().isEmpty());
        // No account is selected, yet host and port already have usable values: localhost and 9000
        // are the fallbacks the account tests below meet again.
        QVERIFY(!model->currentAccountName());
        QCOMPARE(model->host(), QStringLiteral("localhost"));
        QCOMPARE(model->port(), 9000);
        QVERIFY(!model->llmConfig());
        QVERIFY(!model->chatApiClient());
        QVERIFY(model->prefs());
        // Checks for the file itself, not for single keys: showing defaults must not create the
        // INI file at all.
        QVERIFY(!QFile::exists(iniPath()));
    }

    void handedOutListsAreCopies() {
        auto model = start();
        auto shortcuts = model->shortcuts();
        // Changes an element and then empties the list, so both a shared element and a shared list
        // would be noticed in the model.
        shortcuts[0]["label"] = "changed";
        shortcuts.clear();
        QCOMPARE(model->shortcuts().size(), 7);
        QCOMPARE(model->shortcuts().first().value("label"), QStringLiteral("CP (清屏)"));
    }

    // --- shortcuts ------------------------------------------------------------

    void storedShortcuts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<QStringList>>("expected"); // label, cmd[, extra key, value]
        const QList<QStringList> defaults = labelsAndCmds(TerminalProvider::defaultShortcuts());
        // An empty array is a valid choice of no shortcuts and stays empty. The defaults step in
        // only when the stored value can't be read as a list of shortcuts.
        QTest::newRow("empty array") << "[]" << QList<QStringList>{};
        QTest::newRow("[1]") << "[1]" << defaults;
        QTest::newRow("not JSON") << "label=CP" << defaults;
        QTest::newRow("object") << j("{'label':'A','cmd':'B'}") << defaults;
        // Values must be strings: 7 is not turned into "7", and the list counts as unreadable.
        QTest::newRow("number value") << j("[{'label':'A','cmd':7}]") << defaults;
        QTest::newRow("null value") << j("[{'label':'A','cmd':null}]") << defaults;
        // One bad element rejects the whole list. The valid A/B entry is not kept, so the user
        // sees the seven defaults and not a partial list.
        QTest::newRow("one bad element") << j("[{'label':'A','cmd':'B'},'C']") << defaults;
        QTest::newRow("own list") << j("[{'label':'订座','cmd':'AV PEK'},{'label':'B','cmd':'C'}]")
                                  << QList<QStringList>{{"订座", "AV PEK"}, {"B", "C"}};
    }

    void storedShortcuts() {
        QFETCH(QString, stored);
        QFETCH(QList<QStringList>, expected);
        storeValue("orvex_shortcuts", stored);
        auto model = start();
        QCOMPARE(labelsAndCmds(model->shortcuts()), expected);
        // Loading never writes: a damaged value stays until the next save.
        QCOMPARE(storedValue("orvex_shortcuts"), stored);
    }

    void extraShortcutKeysAreCarriedUntilUpdated() {
        storeValue("orvex_shortcuts",
                   j("[{'label':'A','cmd':'B','color':'red'},{'label':'C','cmd':'D'}]"));
        auto model = start();
        QCOMPARE(model->shortcuts().first().value("color"), QStringLiteral("red"));

        QCoro::waitFor(model->addShortcut("E", "F"));
        // Adding writes the whole list back, and the unknown color key of the first entry goes
        // with it unchanged.
        QCOMPARE(storedValue("orvex_shortcuts"),
                 j("[{'label':'A','cmd':'B','color':'red'},{'label':'C','cmd':'D'},"
                   "{'label':'E','cmd':'F'}]"));

        // An update replaces the entry instead of merging into it, so color disappears from entry
        // 0 while the other entries keep what they had.
        QCoro::waitFor(model->updateShortcut(0, "A2", "B2"));
        QVERIFY(!model->shortcuts().first().contains("color"));
        QCOMPARE(storedValue("orvex_shortcuts"),
                 j("[{'label':'A2','cmd':'B2'},{'label':'C','cmd':'D'},"
                   "{'label':'E','cmd':'F'}]"));
    }

    void shortcutEditsAreStoredAndNotifyOnce() {
        auto model = start();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);

        // The quotes in the label must be escaped in the stored JSON, and the slash in the command
        // must not be.
        QCoro::waitFor(model->addShortcut(QStringLiteral("订座 \"A\""), "AV PEK/SHA"));
        QCOMPARE(changed.count(), 1);
        // The list now has eight entries. Removing CP moves IG to index 0, so the update below
        // turns IG into DA2 and DA follows at index 1.
        QCoro::waitFor(model->deleteShortcut(0));
        QCOMPARE(changed.count(), 2);
        QCoro::waitFor(model->updateShortcut(0, "DA2", "DA 2"));
        QCOMPARE(changed.count(), 3);

        // Compact, non-ASCII as it is.
        QCOMPARE(storedValue("orvex_shortcuts"),
                 j("[{'label':'DA2','cmd':'DA 2'},{'label':'DA (显示地址)','cmd':'DA'},"
                   "{'label':'QTE (查询票价)','cmd':'QTE'},{'label':'PN (下页)','cmd':'PN'},"
                   "{'label':'MD (翻页)','cmd':'MD'},{'label':'XE (取消)','cmd':'XE'},"
                   "{'label':'订座 \\\"A\\\"','cmd':'AV PEK/SHA'}]"));

        auto restarted = start();
        // Compares complete entries, not just label and command, so the round trip through the
        // file must neither lose nor add a key.
        QCOMPARE(restarted->shortcuts(), model->shortcuts());
    }

    void outOfRangeIndexesChangeNothing_data() {
        QTest::addColumn<qsizetype>("index");
        QTest::newRow("-1") << qsizetype(-1);
        // The seven defaults have indexes 0 to 6, so 7 is the first one past the end.
        QTest::newRow("size") << qsizetype(7);
        QTest::newRow("far") << qsizetype(1000);
    }

    void outOfRangeIndexesChangeNothing() {
        QFETCH(qsizetype, index);
        auto model = start();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        // Both calls must complete normally: an index out of range is ignored, not reported as an
        // error.
        QCoro::waitFor(model->updateShortcut(index, "X", "Y"));
        QCoro::waitFor(model->deleteShortcut(index));
        QCOMPARE(model->shortcuts(), TerminalProvider::defaultShortcuts());
        QCOMPARE(changed.count(), 0);
        // The key must still be absent. Writing the unchanged list would also count as a failure,
        // as it would freeze the defaults in the file.
        QVERIFY(!storedValue("orvex_shortcuts"));
    }

    void resetRestoresTheSevenDefaults() {
        storeValue("orvex_shortcuts", j("[{'label':'A','cmd':'B'}]"));
        auto model = start();
        QCoro::waitFor(model->addShortcut("C", "D"));
        // Leaves only C/D, so the list differs from both the stored one and the defaults before
        // the reset.
        QCoro::waitFor(model->deleteShortcut(0));
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        QCoro::waitFor(model->resetShortcuts());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->shortcuts(), TerminalProvider::defaultShortcuts());
        // A reset writes the seven defaults out in full and does not remove the key.
        QCOMPARE(storedValue("orvex_shortcuts"), kDefaultShortcutsJson);
    }

    void defaultsAreFreshCopies() {
        auto model = start();
        // Edits the model's own list. defaultShortcuts() must not be affected, or the reset below
        // would bring back X instead of CP.
        QCoro::waitFor(model->updateShortcut(0, "X", "Y"));
        QCOMPARE(TerminalProvider::defaultShortcuts().first().value("label"),
                 QStringLiteral("CP (清屏)"));
        QCoro::waitFor(model->resetShortcuts());
        QCOMPARE(model->shortcuts().first().value("cmd"), QStringLiteral("CP"));
    }

    // --- accounts -------------------------------------------------------------

    void addAccountStoresRecordWithoutPassword() {
        auto model = start();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        // Port 23 and ssl true differ from the helper's defaults and from the model's fallbacks,
        // so a field that was dropped on the way can't pass by chance.
        addAccount(*model, "主机一", "10.0.0.5", 23, "op1", "s3cret-pw", true);
        QCOMPARE(changed.count(), 1);

        const auto accounts = model->savedAccounts();
        QCOMPARE(accounts.size(), 1);
        const Json& record = accounts.first();
        // ordered_json keeps insertion order, so this checks the order of the keys in the record
        // as well as their names.
        QStringList keys;
        for (const auto& item : record.items())
            keys << QString::fromStdString(item.key());
        QCOMPARE(keys,
                 (QStringList{"name", "username", "password", "host", "port", "ssl", "createdAt"}));
        QCOMPARE(str(record["password"]), QStringLiteral("s3cret-pw")); // in memory: the password
        QCOMPARE(record["port"].get<qint64>(), 23);
        QVERIFY(record["ssl"].get<bool>());
        const QString createdAt = str(record["createdAt"]);
        // Accepts three or six fraction digits, that is milliseconds or microseconds, and no time
        // zone suffix.
        QVERIFY2(
            QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"))
                .match(createdAt)
                .hasMatch(),
            qPrintable(createdAt));
        // The first 23 characters end with the milliseconds, as in 2024-01-02T03:04:05.006.
        // Cutting there drops possible microseconds. Without a zone suffix Qt reads the text as
        // local time, which matches currentDateTime() below.
        const QDateTime created = QDateTime::fromString(createdAt.left(23), Qt::ISODateWithMs);
        QVERIFY(qAbs(created.msecsTo(QDateTime::currentDateTime())) < 60'000);

        // Saving does not select.
        QVERIFY(!model->currentAccountName());
        QCOMPARE(model->host(), QStringLiteral("localhost"));

        QCOMPARE(secret(credential_keys::accountPassword("主机一")), QStringLiteral("s3cret-pw"));
        const auto stored = Json::parse(storedValue("orvex_accounts")->toStdString());
        // The password key stays in the stored record with an empty value, while the real password
        // is in the credential store under a key made from the account name.
        QCOMPARE(str(stored[0]["password"]), QString());
        QCOMPARE(str(stored[0]["name"]), QStringLiteral("主机一"));
        QVERIFY(!fileBytes().contains("s3cret-pw"));
        QVERIFY(storedValue("orvex_accounts")->contains(QStringLiteral("主机一"))); // unescaped
    }

    void addAccountNormalizesTheHost() {
        auto model = start();
        addAccount(*model, "gw", " https://GW1/x ");
        QCOMPARE(str(model->savedAccounts().first()["host"]), QStringLiteral("gw1"));
    }

    void addAccountWithSameNameReplacesInPlace() {
        auto model = start();
        addAccount(*model, "A", "10.0.0.1", 9000, "u1", "p1", false);
        addAccount(*model, "B", "10.0.0.2");
        const QString firstCreated = str(model->savedAccounts().first()["createdAt"]);
        // The name identifies an account. Saving A again overwrites the record at its old
        // position, before B, and gives it a new createdAt.
        addAccount(*model, "A", "10.0.0.3", 9100, "u2", "p2", true);

        const auto accounts = model->savedAccounts();
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(str(accounts[0]["name"]), QStringLiteral("A"));
        QCOMPARE(str(accounts[0]["host"]), QStringLiteral("10.0.0.3"));
        QCOMPARE(accounts[0]["port"].get<qint64>(), 9100);
        QCOMPARE(str(accounts[0]["username"]), QStringLiteral("u2"));
        QVERIFY(accounts[0]["ssl"].get<bool>());
        QVERIFY(str(accounts[0]["createdAt"]) != firstCreated);
        QCOMPARE(str(accounts[1]["name"]), QStringLiteral("B"));
        // The credential key depends on the name alone, so the new password replaces p1 and no
        // second entry appears.
        QCOMPARE(secret(credential_keys::accountPassword("A")), QStringLiteral("p2"));

        auto restarted = start();
        // The passwords are part of this comparison, so the restarted model must have joined the
        // file's records with the secrets again.
        QCOMPARE(restarted->savedAccounts(), accounts);
    }

    void switchSelectsAndSurvivesRestart() {
        auto model = start();
        addAccount(*model, "A", "10.0.0.1", 9023, "op", "pw-a", true);
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        // Selecting returns nothing to wait for: the model changes at once and the name is written
        // later. That is why the stored value is polled with QTRY_COMPARE, and why this must
        // succeed before the second model is built.
        model->switchToAccount("A");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->currentAccountName(), QStringLiteral("A"));
        QCOMPARE(model->host(), QStringLiteral("10.0.0.1"));
        QCOMPARE(model->port(), 9023);
        QCOMPARE(model->username(), QStringLiteral("op"));
        QCOMPARE(model->password(), QStringLiteral("pw-a"));
        QVERIFY(model->ssl());
        QTRY_COMPARE(storedValue("orvex_current_account"), QStringLiteral("A"));

        auto restarted = start();
        QCOMPARE(restarted->currentAccountName(), QStringLiteral("A"));
        QCOMPARE(restarted->host(), QStringLiteral("10.0.0.1"));
        QCOMPARE(restarted->port(), 9023);
        QCOMPARE(restarted->password(), QStringLiteral("pw-a"));
        QVERIFY(restarted->ssl());
        // A restored selection fills in the connection data but does not open a connection.
        QVERIFY(!restarted->isConnected());
    }

    void switchToUnknownNameOnlyStoresTheName() {
        auto model = start();
        addAccount(*model, "A", "10.0.0.1");
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        model->switchToAccount("ghost");
        // An unknown name leaves the running model as it was, without a notification, although the
        // name still goes to the preferences.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model->currentAccountName());
        QCOMPARE(model->host(), QStringLiteral("localhost"));
        QTRY_COMPARE(storedValue("orvex_current_account"), QStringLiteral("ghost"));

        auto restarted = start();
        // On loading, the stored name is taken over without a matching record, unlike in the run
        // that stored it. With no record to read, host and port stay at their fallbacks.
        QCOMPARE(restarted->currentAccountName(), QStringLiteral("ghost"));
        QCOMPARE(restarted->host(), QStringLiteral("localhost"));
        QCOMPARE(restarted->port(), 9000);
    }

    void deletingTheSelectedAccount() {
        auto model = start();
        addAccount(*model, "A", "10.0.0.1", 9023, "op", "pw-a");
        addAccount(*model, "B", "10.0.0.2", 9000, "op", "pw-b");
        model->switchToAccount("A");
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        QCoro::waitFor(model->deleteAccount("A"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!model->currentAccountName());
        // Deleting clears the selected name but leaves the host and port in use untouched. They go
        // back to localhost only after a restart, as checked below.
        QCOMPARE(model->host(), QStringLiteral("10.0.0.1"));
        QCOMPARE(model->port(), 9023);
        QCOMPARE(model->savedAccounts().size(), 1);
        QVERIFY(!m_credentials->contains(credential_keys::accountPassword("A")));
        QCOMPARE(secret(credential_keys::accountPassword("B")), QStringLiteral("pw-b"));
        // Deleting the account does not clear the stored selection, so the next start reports A as
        // selected although its record is gone.
        QTRY_COMPARE(storedValue("orvex_current_account"), QStringLiteral("A"));

        auto restarted = start();
        QCOMPARE(restarted->currentAccountName(), QStringLiteral("A"));
        QCOMPARE(restarted->host(), QStringLiteral("localhost"));
        QCOMPARE(restarted->savedAccounts().size(), 1);
    }

    void deleteRemovesEveryRecordOfTheName() {
        storeValue("orvex_accounts",
                   j("[{'name':'A','host':'h1'},{'name':'B'},{'name':'A','host':'h2'}]"));
        auto model = start();
        QCoro::waitFor(model->deleteAccount("A"));
        QCOMPARE(model->savedAccounts().size(), 1);
        // Both records named A go, not just the first. B is written back with only the key it had,
        // so missing fields are not filled in by a save.
        QCOMPARE(storedValue("orvex_accounts"), j("[{'name':'B'}]"));
    }

    void storedAccountValues_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("username");
        QTest::newRow("complete")
            << j("{'name':'A','username':'u','password':'','host':'h','port':23,'ssl':true}") << "h"
            << qint64(23) << true << "u";
        QTest::newRow("no port") << j("{'name':'A','host':'h','ssl':true}") << "h" << qint64(9000)
                                 << true << "";
        QTest::newRow("no ssl") << j("{'name':'A','host':'h','port':1}") << "h" << qint64(1)
                                << false << "";
        QTest::newRow("no host") << j("{'name':'A','port':1,'ssl':true}") << "localhost"
                                 << qint64(1) << true << "";
        // A null counts the same as a missing field, so each one falls back on its own without
        // making the record unreadable.
        QTest::newRow("nulls")
            << j("{'name':'A','username':null,'host':null,'port':null,'ssl':null}") << "localhost"
            << qint64(9000) << false << "";
        // Wrong types are not converted: the text '23' gives port 9000, not 23, and the text
        // 'true' gives ssl false.
        QTest::newRow("wrong types")
            << j("{'name':'A','username':5,'host':[],'port':'23','ssl':'true'}") << "localhost"
            << qint64(9000) << false << "";
        // A fraction is not cut down to 23; the port falls back to 9000.
        QTest::newRow("fractional port")
            << j("{'name':'A','port':23.5}") << "localhost" << qint64(9000) << false << "";
        // This is 2^64 - 1, which fits an unsigned 64-bit number but not qint64. A plain
        // conversion would wrap it to -1, so it must be refused and replaced by 9000.
        QTest::newRow("huge port") << j("{'name':'A','port':18446744073709551615}") << "localhost"
                                   << qint64(9000) << false << "";
    }

    void storedAccountValues() {
        QFETCH(QString, record);
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(bool, ssl);
        QFETCH(QString, username);
        // Each row describes one record, so the brackets make it a list of a single account.
        storeValue("orvex_accounts", "[" + record + "]");
        storeValue("orvex_current_account", "A");
        auto model = start();
        QCOMPARE(model->currentAccountName(), QStringLiteral("A"));
        QCOMPARE(model->host(), host);
        QCOMPARE(model->port(), port);
        QCOMPARE(model->ssl(), ssl);
        QCOMPARE(model->username(), username);
        QCOMPARE(model->password(), QString());
    }

    void unreadableAccountList_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << "A,B";
        QTest::newRow("object") << j("{'name':'A'}");
        QTest::newRow("[1]") << "[1]";
        // As with the shortcuts, one element that is not an object discards the whole list,
        // including the valid record A.
        QTest::newRow("one bad element") << j("[{'name':'A'},2]");
    }

    void unreadableAccountList() {
        QFETCH(QString, stored);
        storeValue("orvex_accounts", stored);
        storeValue("orvex_current_account", "A");
        auto model = start();
        QVERIFY(model->savedAccounts().isEmpty());
        // The selection is stored under its own key and survives an unreadable account list, again
        // with the fallback host.
        QCOMPARE(model->currentAccountName(), QStringLiteral("A"));
        QCOMPARE(model->host(), QStringLiteral("localhost"));
        QCOMPARE(storedValue("orvex_accounts"), stored);
    }

    void clearTextPasswordsAreReadAndMovedAtNextSave() {
        storeValue("orvex_accounts",
                   j("[{'name':'old','username':'u','password':'clear-text-pw','host':'h','port':1,"
                     "'ssl':false,'createdAt':'2024-01-02T03:04:05.006'}]"));
        storeValue("orvex_current_account", "old");
        auto model = start();
        QCOMPARE(model->password(), QStringLiteral("clear-text-pw"));
        QCOMPARE(str(model->savedAccounts().first()["password"]), QStringLiteral("clear-text-pw"));
        QVERIFY(fileBytes().contains("clear-text-pw")); // loading never writes

        // Saving one account writes the whole list, so the old account's clear-text password moves
        // to the credential store too, although only the new one was touched.
        addAccount(*model, "new", "10.0.0.9", 9000, "u", "new-pw");
        QVERIFY(!fileBytes().contains("clear-text-pw"));
        QVERIFY(!fileBytes().contains("new-pw"));
        QCOMPARE(secret(credential_keys::accountPassword("old")), QStringLiteral("clear-text-pw"));
        // The old record is otherwise written back as it was read.
        const auto stored = Json::parse(storedValue("orvex_accounts")->toStdString());
        QCOMPARE(str(stored[0]["createdAt"]), QStringLiteral("2024-01-02T03:04:05.006"));

        auto restarted = start();
        QCOMPARE(restarted->password(), QStringLiteral("clear-text-pw"));
        // The new account was appended after the old one, hence index 1.
        QCOMPARE(str(restarted->savedAccounts()[1]["password"]), QStringLiteral("new-pw"));
    }

    void storedSecretWinsOverThePreferences() {
        storeValue("orvex_accounts", j("[{'name':'A','password':'stale'}]"));
        storeValue("orvex_current_account", "A");
        // Both places now hold a password for A. The credential store must win, since the one in
        // the file may be left over from before a change.
        QCoro::waitFor(m_credentials->write(credential_keys::accountPassword("A"), "fresh"));
        auto model = start();
        QCOMPARE(model->password(), QStringLiteral("fresh"));
    }

    void clearedPasswordLeavesNothingInTheStore() {
        auto model = start();
        addAccount(*model, "A", "h", 1, "u", "pw");
        // An empty password removes the credential entry instead of storing an empty secret, so
        // the old pw can't come back at the next start.
        addAccount(*model, "A", "h", 1, "u", "");
        QVERIFY(!m_credentials->contains(credential_keys::accountPassword("A")));
        auto restarted = start();
        QCOMPARE(str(restarted->savedAccounts().first()["password"]), QString());
    }

    // --- credential store unavailable ---------------------------------------------

    void unavailableStoreKeepsSecretsInMemoryAndWarnsOnce() {
        m_credentials->setReachable(false);
        auto model = start();
        QVERIFY(!model->takePendingWarning()); // nothing was read: no reason to warn yet

        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        addAccount(*model, "A", "h", 1, "u", "only-in-memory");
        QCOMPARE(changed.count(), 1);
        // Taking the warning also clears it, which is why the second call below returns nothing.
        const auto warning = model->takePendingWarning();
        QVERIFY(warning && !warning->isEmpty());
        QVERIFY(!model->takePendingWarning());

        QCOMPARE(str(model->savedAccounts().first()["password"]), QStringLiteral("only-in-memory"));
        model->switchToAccount("A");
        QCOMPARE(model->password(), QStringLiteral("only-in-memory"));
        QVERIFY(!fileBytes().contains("only-in-memory"));
        const auto stored = Json::parse(storedValue("orvex_accounts")->toStdString());
        QCOMPARE(str(stored[0]["name"]), QStringLiteral("A"));
        QCOMPARE(str(stored[0]["password"]), QString());

        // This save can't store its secret either, but the warning was already given in this run
        // and is not repeated.
        addAccount(*model, "B", "h", 1, "u", "also-in-memory");
        QVERIFY(!model->takePendingWarning()); // once per run
        QCOMPARE(model->savedAccounts().size(), 2);
        QVERIFY(!fileBytes().contains("also-in-memory"));
    }

    void unavailableStoreAtStartKeepsTheRecords() {
        storeValue("orvex_accounts", j("[{'name':'A','password':'','host':'h'}]"));
        storeValue("orvex_current_account", "A");
        m_credentials->setReachable(false);
        auto model = start();
        QCOMPARE(model->savedAccounts().size(), 1);
        QCOMPARE(model->host(), QStringLiteral("h"));
        // Unlike the test above, there is a stored account whose password has to be looked up, so
        // loading alone already gives cause to warn.
        QVERIFY(model->takePendingWarning());
    }

    // --- waiting for the store ----------------------------------------------------

    void changesBeforeTheLoadAreNotLost() {
        storeValue("orvex_shortcuts", j("[{'label':'A','cmd':'B'}]"));
        storeValue("orvex_accounts", j("[{'name':'A'}]"));
        // Credential calls now finish later, so the model is still loading when the two changes
        // below are requested.
        m_credentials->setAsynchronous(true);
        auto model = construct();
        // Both tasks are started before either is awaited, so they overlap with the load and with
        // each other.
        auto added = model->addShortcut("C", "D");
        auto account = model->addAccount("B", "h", 1, "u", "p", false);
        QCoro::waitFor(std::move(added));
        QCoro::waitFor(std::move(account));
        // The stored entry comes first and the new one after it: the change waited for the load.
        // Applied too early, it would have been overwritten by the loaded list or have replaced
        // it.
        QCOMPARE(labelsAndCmds(model->shortcuts()), (QList<QStringList>{{"A", "B"}, {"C", "D"}}));
        QCOMPARE(model->savedAccounts().size(), 2);
        QCOMPARE(storedValue("orvex_shortcuts"),
                 j("[{'label':'A','cmd':'B'},{'label':'C','cmd':'D'}]"));
    }

    void failedSaveKeepsTheChangeAndWarns() {
        // A plain file takes the place where a directory is needed, so blocker/sablo.ini can't be
        // created. This does not depend on file permissions and so also fails for a privileged
        // user.
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto model = std::make_unique<TerminalProvider>(TerminalProvider::Environment{
            kGateway,
            std::make_shared<SettingsPreferencesStore>(m_dir->filePath("blocker/sablo.ini")),
            m_credentials});
        QCoro::waitFor(model->preferencesLoaded());
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        // The failed write must not surface as an exception here. The change stays in memory,
        // seven defaults plus one, and the warning is the only sign of the failure.
        QCoro::waitFor(model->addShortcut("C", "D"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->shortcuts().size(), 8);
        QVERIFY(model->takePendingWarning());
    }

    // --- language-model settings ------------------------------------------------

    void unreadableLlmConfigIsNone_data() {
        QTest::addColumn<QString>("stored");
        // A configuration needs baseUrl, apiKey and model, each as a string. An empty apiKey is
        // allowed, as that is how it is stored, but null is not.
        QTest::newRow("no model") << "{\"baseUrl\":\"https://x/v1\",\"apiKey\":\"\"}";
        QTest::newRow("null apiKey")
            << "{\"baseUrl\":\"https://x/v1\",\"apiKey\":null,\"model\":\"m\"}";
        QTest::newRow("number model")
            << "{\"baseUrl\":\"https://x/v1\",\"apiKey\":\"\",\"model\":4}";
        QTest::newRow("array") << "[\"https://x/v1\",\"\",\"m\"]";
        QTest::newRow("not JSON") << "baseUrl=https://x/v1";
    }

    void unreadableLlmConfigIsNone() {
        QFETCH(QString, stored);
        storeValue("llm_config", stored);
        // A key in the credential store is not enough: it must neither create a configuration nor
        // repair a damaged one.
        QCoro::waitFor(m_credentials->write(credential_keys::llmApiKey(), "sk-in-store"));
        auto model = start();
        QVERIFY(!model->llmConfig());
        QVERIFY(!model->chatApiClient());
    }

    void storedLlmConfigNotifiesOnceAtStart() {
        storeValue(
            "llm_config",
            "{\"baseUrl\":\"https://api.example/v1\",\"apiKey\":\"\",\"model\":\"gpt-4o-mini\"}");
        QCoro::waitFor(m_credentials->write(credential_keys::llmApiKey(), "sk-stored"));
        // Keeps the load from finishing inside the constructor, so the spy attached after
        // construction still sees the notification.
        m_credentials->setAsynchronous(true);
        auto model = construct();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        QCoro::waitFor(model->preferencesLoaded());
        QCOMPARE(changed.count(), 1);
        QVERIFY(model->llmConfig());
        // The file holds an empty apiKey; the key expected here can only have come from the
        // credential store.
        QCOMPARE(*model->llmConfig(),
                 LlmConfig("https://api.example/v1", "sk-stored", "gpt-4o-mini"));
        QVERIFY(model->chatApiClient());
        QCOMPARE(model->chatApiClient()->baseUrl(), kGateway);
        QCOMPARE(model->chatApiClient()->timeout(), std::chrono::milliseconds(300'000));
    }

    void noStoredLlmConfigSendsNoNotification() {
        storeValue("orvex_accounts", j("[{'name':'A'}]"));
        m_credentials->setAsynchronous(true);
        auto model = construct();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        QCoro::waitFor(model->preferencesLoaded());
        // Accounts and shortcuts arrived (one each); the missing configuration adds none.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!model->llmConfig());
    }

    void extraLlmKeyIsDroppedAndTheApiKeyMoved() {
        storeValue("llm_config",
                   "{\"baseUrl\":\"https://api.example/"
                   "v1\",\"apiKey\":\"sk-clear-text\",\"model\":\"m\",\"temperature\":0.2}");
        auto model = start();
        QVERIFY(model->llmConfig());
        QCOMPARE(model->llmConfig()->apiKey(), QStringLiteral("sk-clear-text"));
        QCOMPARE(model->llmConfig()->model(), QStringLiteral("m"));

        // Loading keeps the clear-text key in the file; this explicit save is what moves it. Only
        // the three known keys are written, so temperature is lost.
        QCoro::waitFor(model->llmConfig()->saveToPrefs(*model->prefs(), *model->credentials()));
        QCOMPARE(storedValue("llm_config"),
                 QStringLiteral(
                     "{\"baseUrl\":\"https://api.example/v1\",\"apiKey\":\"\",\"model\":\"m\"}"));
        QVERIFY(!fileBytes().contains("sk-clear-text"));
        QCOMPARE(secret(credential_keys::llmApiKey()), QStringLiteral("sk-clear-text"));

        auto restarted = start();
        QCOMPARE(restarted->llmConfig()->apiKey(), QStringLiteral("sk-clear-text"));
    }

    void twoSavesGiveTwoClientsAndTwoNotifications() {
        auto model = start();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        const LlmConfig config("https://api.example/v1", "sk-1", "模型");
        QCoro::waitFor(config.saveToPrefs(*model->prefs(), *model->credentials()));
        model->setLlmConfig(config);
        // Kept only to compare addresses. It must not be dereferenced after the next
        // setLlmConfig(), which replaces the client.
        ChatApiClient* first = model->chatApiClient();
        QVERIFY(first);
        QCoro::waitFor(config.saveToPrefs(*model->prefs(), *model->credentials()));
        // The same configuration again still gives a new client and a second notification; the
        // model does not skip equal values.
        model->setLlmConfig(config);
        QVERIFY(model->chatApiClient());
        QVERIFY(model->chatApiClient() != first);
        QCOMPARE(model->chatApiClient()->baseUrl(), kGateway);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(*model->llmConfig(), config);
        QCOMPARE(
            storedValue("llm_config"),
            QStringLiteral(
                "{\"baseUrl\":\"https://api.example/v1\",\"apiKey\":\"\",\"model\":\"模型\"}"));
    }

    void savingTemporaryConfigOutlivesIt() {
        m_credentials->setAsynchronous(true);
        auto model = start();
        // The temporary configuration is destroyed at the end of this statement, while the
        // asynchronous save is still pending. The task must therefore hold its own copies of the
        // fields, or it would read freed memory when it resumes.
        auto task = LlmConfig("https://a/v1", "sk-temp", "m")
                        .saveToPrefs(*model->prefs(), *model->credentials());
        QCoro::waitFor(std::move(task));
        QCOMPARE(secret(credential_keys::llmApiKey()), QStringLiteral("sk-temp"));
        QCOMPARE(storedValue("llm_config"),
                 QStringLiteral("{\"baseUrl\":\"https://a/v1\",\"apiKey\":\"\",\"model\":\"m\"}"));
    }

    void failedLlmWriteFailsTheSave() {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SettingsPreferencesStore unwritable(m_dir->filePath("blocker/sablo.ini"));
        const LlmConfig config("https://a/v1", "sk", "m");
        // Saving a configuration passes the write error on to the caller, unlike addShortcut(),
        // which keeps the change and leaves a warning.
        QVERIFY(throws<PreferencesStoreError>(config.saveToPrefs(unwritable, *m_credentials)));
    }

    void unavailableStoreKeepsTheApiKeyForThisRun() {
        m_credentials->setReachable(false);
        auto model = start();
        const LlmConfig config("https://a/v1", "sk-memory-only", "m");
        // An unreachable credential store does not make the save throw, in contrast to an
        // unwritable preferences file. The key is left out of the file and lives on only in the
        // model.
        QCoro::waitFor(config.saveToPrefs(*model->prefs(), *model->credentials()));
        model->setLlmConfig(config);
        QCOMPARE(model->llmConfig()->apiKey(), QStringLiteral("sk-memory-only"));
        QVERIFY(!fileBytes().contains("sk-memory-only"));
        QVERIFY(model->takePendingWarning());
    }
};

// Supplies a main() with a QCoreApplication and no GUI, so the tests need no display. The
// application object is needed for the event loops behind waitFor and QTRY_COMPARE. The moc output
// is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTerminalSettings)
#include "tst_terminal_settings.moc"
