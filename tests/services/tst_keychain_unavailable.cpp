// The OS credential store out of reach: secrets stay in memory, none in clear.
#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "services/keychain_credential_store.h"
#include "services/settings_preferences_store.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Covers the fallback of KeychainCredentialStore: a provider has to keep working, warn once and
// write no secret to its preferences file.
class TestKeychainUnavailable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.filePath("sablo.ini"); }

    // Gives an empty array when the file cannot be opened. A check that a secret is absent would
    // then pass by itself, so the tests first check that the record is present.
    QByteArray fileBytes() const {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each call builds new stores on the same file, so a second provider knows no more than what
    // was written to disk.
    std::unique_ptr<TerminalProvider> startModel() const {
        auto model = std::make_unique<TerminalProvider>(TerminalProvider::Environment{
            QStringLiteral("https://gateway.test.invalid/api/v1"),
            std::make_shared<SettingsPreferencesStore>(iniPath()),
            std::make_shared<KeychainCredentialStore>(QStringLiteral("Sablo-test-unavailable"))});
        QCoro::waitFor(model->preferencesLoaded());
        return model;
    }

private slots:
    void initTestCase() {
        // Before any store exists: the bus connection is made on first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sablo-test-no-bus");
        QVERIFY(m_dir.isValid());
    }

    // The tests share one path. Removing the file before each one keeps an account saved earlier
    // from loading in the next.
    void init() { QFile::remove(iniPath()); }

    void accountPasswordStaysInMemory() {
        auto model = startModel();
        QSignalSpy changed(model.get(), &TerminalProvider::changed);
        QCoro::waitFor(model->addAccount("A", "10.0.0.5", 9000, "op", "pw-memory-only", false));
        // Adding the account reports one change, even though storing its password failed on the
        // way.
        QCOMPARE(changed.count(), 1);
        // Asked after the write, since the store learns that the bus is out of reach by trying to
        // use it.
        QVERIFY(!model->credentials()->isAvailable());

        const auto warning = model->takePendingWarning();
        QVERIFY(warning);
        QVERIFY(warning->contains(QStringLiteral("本次运行")));
        // Taking the warning also clears it, so the user is told once.
        QVERIFY(!model->takePendingWarning());

        QCOMPARE(model->savedAccounts().size(), 1);
        model->switchToAccount("A");
        // Read back after the switch to the account, so the password comes from what the running
        // provider holds in memory.
        QCOMPARE(model->password(), QStringLiteral("pw-memory-only"));
        QVERIFY(fileBytes().contains("orvex_accounts"));
        QVERIFY(!fileBytes().contains("pw-memory-only"));

        // The record itself survives; only the password is gone at the next start.
        auto restarted = startModel();
        QCOMPARE(restarted->savedAccounts().size(), 1);
        QCOMPARE(restarted->currentAccountName(), QStringLiteral("A"));
        QCOMPARE(restarted->password(), QString());
    }

    void apiKeyStaysInMemory() {
        auto model = startModel();
        const LlmConfig config("https://api.example/v1", "sk-memory-only", "m");
        // Saving completes although the key cannot be stored: the rest of the configuration still
        // goes to the preferences.
        QCoro::waitFor(config.saveToPrefs(*model->prefs(), *model->credentials()));
        model->setLlmConfig(config);
        QCOMPARE(model->llmConfig()->apiKey(), QStringLiteral("sk-memory-only"));
        QVERIFY(model->takePendingWarning());
        QVERIFY(fileBytes().contains("llm_config"));
        QVERIFY(!fileBytes().contains("sk-memory-only"));
    }

    void storedRecordsStillLoad() {
        {
            // The braces end the QSettings object before the provider starts; its destructor
            // writes the values to the file.
            QSettings settings(iniPath(), QSettings::IniFormat);
            settings.setValue("orvex_accounts", R"([{"name":"A","password":"","host":"h"}])");
            settings.setValue("orvex_current_account", "A");
        }
        auto model = startModel();
        QCOMPARE(model->savedAccounts().size(), 1);
        // Shows that the saved current account was selected, as the host comes from its record.
        QCOMPARE(model->host(), QStringLiteral("h"));
        // Here nothing was saved, so loading with the store out of reach is enough to raise the
        // warning.
        QVERIFY(model->takePendingWarning());
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"
