/*
 * Checks that proxy settings survive a save and a load through two in-memory stores, with mode,
 * host, port and user as plain preferences and the password as a credential. Each test builds its
 * own stores, so nothing carries over between them except the proxy that NetworkProxy applies for
 * the whole process. The calls are coroutines, and QCoro::waitFor runs each one to its end before
 * the checks that follow.
 */
#include "services/credential_store.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/network_proxy.h"
#include "services/proxy_settings.h"

#include <QCoroTask>
#include <QTest>

using Mode = ProxySettings::Mode;

namespace {

// The leak checks search just these keys for the password, so a preference key that save gains
// later has to be added here to be covered.
const QStringList kPreferenceKeys = {
    QStringLiteral("network_proxy_mode"), QStringLiteral("network_proxy_host"),
    QStringLiteral("network_proxy_port"), QStringLiteral("network_proxy_user")};

// Serves both as the value to save and as the value expected back. Each call returns a fresh copy,
// so a test can change one without touching another.
ProxySettings manual() {
    ProxySettings settings;
    settings.mode = Mode::Manual;
    settings.host = QStringLiteral("proxy.office.example");
    settings.port = 3128;
    settings.user = QStringLiteral("desk7");
    settings.password = QStringLiteral("pw-secret");
    return settings;
}

} // namespace

class TstProxySettings : public QObject {
    Q_OBJECT

private slots:
    void nothingStoredMeansTheSystemsConfiguration() {
        InMemoryPreferencesStore prefs;
        InMemoryCredentialStore credentials;
        QCOMPARE(QCoro::waitFor(ProxySettings::load(prefs, credentials)), ProxySettings{});
    }

    // The password goes to the credential store, never into the preferences.
    void savedSettingsComeBack() {
        InMemoryPreferencesStore prefs;
        InMemoryCredentialStore credentials;
        credentials.setAsynchronous(true);
        QCoro::waitFor(manual().save(prefs, credentials));

        QCOMPARE(QCoro::waitFor(ProxySettings::load(prefs, credentials)), manual());
        // The preferences hold text, so the mode is stored as a word and port 3128 as its decimal
        // digits.
        QCOMPARE(prefs.getString(QStringLiteral("network_proxy_mode")),
                 std::optional<QString>(QStringLiteral("manual")));
        QCOMPARE(prefs.getString(QStringLiteral("network_proxy_port")),
                 std::optional<QString>(QStringLiteral("3128")));
        QVERIFY(credentials.contains(credential_keys::proxyPassword()));
        for (const QString& key : kPreferenceKeys)
            QVERIFY(
                !prefs.getString(key).value_or(QString()).contains(QStringLiteral("pw-secret")));

        // Clearing the password removes it from the credential store.
        ProxySettings withoutPassword = manual();
        withoutPassword.password.clear();
        // Saved into the same stores, which still hold "pw-secret": an empty password has to
        // delete the old entry, not merely skip the write, or the next load would bring it back.
        QCoro::waitFor(withoutPassword.save(prefs, credentials));
        QVERIFY(!credentials.contains(credential_keys::proxyPassword()));
        QCOMPARE(QCoro::waitFor(ProxySettings::load(prefs, credentials)), withoutPassword);
    }

    // Without the credential store the password is kept nowhere, and the rest is still stored.
    void unreachableCredentialStoreKeepsThePasswordOutOfThePreferences() {
        InMemoryPreferencesStore prefs;
        InMemoryCredentialStore credentials;
        // Stays unreachable for the load as well, so both save and load have to finish normally
        // without it, and the password comes back empty.
        credentials.setReachable(false);
        QCoro::waitFor(manual().save(prefs, credentials));
        ProxySettings expected = manual();
        expected.password.clear();
        QCOMPARE(QCoro::waitFor(ProxySettings::load(prefs, credentials)), expected);
        for (const QString& key : kPreferenceKeys)
            QVERIFY(
                !prefs.getString(key).value_or(QString()).contains(QStringLiteral("pw-secret")));
    }

    // Stored values that cannot be used fall back to the system's configuration.
    void unusableStoredValues_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("expected");
        // The first two rows are usable and keep their mode: "none" needs neither host nor port,
        // "manual" needs both.
        QTest::newRow("none") << "none"
                              << ""
                              << "" << int(Mode::None);
        QTest::newRow("manual") << "manual"
                                << "proxy"
                                << "8080" << int(Mode::Manual);
        QTest::newRow("unknown mode") << "auto"
                                      << "proxy"
                                      << "8080" << int(Mode::System);
        QTest::newRow("manual without host") << "manual"
                                             << ""
                                             << "8080" << int(Mode::System);
        QTest::newRow("manual, port not a number") << "manual"
                                                   << "proxy"
                                                   << "x" << int(Mode::System);
        // One above 65535, the highest port that fits in 16 bits; narrowed without a range check
        // it would wrap to 0.
        QTest::newRow("manual, port out of range") << "manual"
                                                   << "proxy"
                                                   << "65536" << int(Mode::System);
    }

    void unusableStoredValues() {
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(int, expected);
        InMemoryPreferencesStore prefs;
        InMemoryCredentialStore credentials;
        // Written key by key instead of through save, so that text a numeric port field could not
        // hold, such as "x", reaches load.
        QCoro::waitFor(prefs.setString(QStringLiteral("network_proxy_mode"), mode));
        QCoro::waitFor(prefs.setString(QStringLiteral("network_proxy_host"), host));
        QCoro::waitFor(prefs.setString(QStringLiteral("network_proxy_port"), port));
        // Compares the mode alone; the rows say nothing about which host or port is left after a
        // fallback.
        QCOMPARE(int(QCoro::waitFor(ProxySettings::load(prefs, credentials)).mode), expected);
    }

    void restoreAppliesTheStoredSettings() {
        auto prefs = std::make_shared<InMemoryPreferencesStore>();
        auto credentials = std::make_shared<InMemoryCredentialStore>();
        credentials->setAsynchronous(true);
        QCoro::waitFor(manual().save(*prefs, *credentials));
        // The task has to own its shared_ptr copies: if it held references to these two variables,
        // it would find them null after the resets below.
        QCoro::Task<void> restoring = NetworkProxy::restore(prefs, credentials);
        prefs.reset(); // the caller may let go of its stores meanwhile
        credentials.reset();
        QCoro::waitFor(std::move(restoring));
        QCOMPARE(NetworkProxy::current(), manual());
        // Puts the default settings back, because the applied proxy belongs to the process and
        // would outlast this test.
        NetworkProxy::apply(ProxySettings{});
    }
};

QTEST_MAIN(TstProxySettings)
#include "tst_proxy_settings.moc"
