// Against the real Secret Service of a private D-Bus session (scripts/run-tests).
#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "services/keychain_credential_store.h"
#include "services/settings_preferences_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Both tests share one service name and one preferences directory for the whole run, so a second
// store or provider built here sees what the first one left behind.
class TestKeychainCredentialStore : public QObject {
    Q_OBJECT

    // A service of its own, so a run inside a desktop session leaves the
    // user's entries alone.
    const QString m_service =
        QStringLiteral("Sablo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Holds the preferences file. It outlives the individual providers, which is what makes a
    // restart testable, and is deleted together with the test object.
    QTemporaryDir m_dir;

    // Builds a new store on each call. A value read through a second instance therefore has to
    // come from the Secret Service and not from something the first instance kept.
    std::shared_ptr<KeychainCredentialStore> store() const {
        return std::make_shared<KeychainCredentialStore>(m_service);
    }

    std::unique_ptr<TerminalProvider> startModel() const {
        auto model = std::make_unique<TerminalProvider>(TerminalProvider::Environment{
            QStringLiteral("https://gateway.test.invalid/api/v1"),
            std::make_shared<SettingsPreferencesStore>(m_dir.filePath("sablo.ini")), store()});
        // Loading is asynchronous; accounts and secrets must not be looked at before it is done.
        QCoro::waitFor(model->preferencesLoaded());
        return model;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            // Under the test script a missing bus is an error in the setup, so it fails; a plain
            // run on a machine without one is skipped.
            if (qgetenv("SABLO_IN_TEST_SESSION") == "1")
                QFAIL("no D-Bus session although the test session should provide one");
            QSKIP("needs a D-Bus session with a Secret Service (scripts/run-tests starts one)");
        }
        QVERIFY(m_dir.isValid());
    }

    void readWriteRemove() {
        auto keychain = store();
        // The slash and the non-ASCII characters check that a key reaches the service unchanged.
        const QString key = QStringLiteral("account-password/读写");
        QCOMPARE(QCoro::waitFor(keychain->read(key)), std::nullopt);
        QCoro::waitFor(keychain->write(key, QStringLiteral("第一 secret")));
        QCOMPARE(QCoro::waitFor(keychain->read(key)), QStringLiteral("第一 secret"));
        QCoro::waitFor(keychain->write(key, QStringLiteral("second")));
        QCOMPARE(QCoro::waitFor(store()->read(key)), QStringLiteral("second"));
        QCoro::waitFor(keychain->remove(key));
        QCOMPARE(QCoro::waitFor(keychain->read(key)), std::nullopt);
        QCoro::waitFor(keychain->remove(key)); // nothing there: still fine
        // Neither the reads that found nothing nor the removal of an absent key may mark the store
        // as unavailable.
        QVERIFY(keychain->isAvailable());
    }

    void secretsSurviveARestartOutsideThePreferences() {
        const QString password = QStringLiteral("pw-Керн-7731");
        const QString apiKey = QStringLiteral("sk-integration-5521");
        {
            // The inner scope destroys the first provider before the second starts, so no secret
            // can pass between them in memory.
            auto model = startModel();
            QCoro::waitFor(model->addAccount("主机", "10.0.0.5", 9000, "op", password, true));
            const LlmConfig config("https://api.example/v1", apiKey, "gpt-4o-mini");
            QCoro::waitFor(config.saveToPrefs(*model->prefs(), *model->credentials()));
            model->setLlmConfig(config);
            model->switchToAccount("主机");
            // No pending warning means that both secrets went to the credential store.
            QVERIFY(!model->takePendingWarning());
        }

        QFile file(m_dir.filePath("sablo.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The records must be present first; otherwise the missing secrets below could simply mean
        // that nothing was written.
        QVERIFY(bytes.contains("orvex_accounts"));
        QVERIFY(bytes.contains("llm_config"));
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(apiKey.toUtf8()));

        auto restarted = startModel();
        QCOMPARE(restarted->currentAccountName(), QStringLiteral("主机"));
        QCOMPARE(restarted->password(), password);
        QVERIFY(restarted->llmConfig());
        QCOMPARE(restarted->llmConfig()->apiKey(), apiKey);
        QVERIFY(!restarted->takePendingWarning());

        // Deleting the account also deletes its stored password.
        QCoro::waitFor(restarted->deleteAccount("主机"));
        QCOMPARE(QCoro::waitFor(store()->read(QStringLiteral("account-password/主机"))),
                 std::nullopt);
    }

    // The API key is still stored after the tests, and the password may be if one of them stopped
    // early. Without a bus there is nothing to reach.
    void cleanupTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        QCoro::waitFor(store()->remove(QStringLiteral("llm-api-key")));
        QCoro::waitFor(store()->remove(QStringLiteral("account-password/主机")));
    }
};

QTEST_GUILESS_MAIN(TestKeychainCredentialStore)
#include "tst_keychain_credential_store.moc"
