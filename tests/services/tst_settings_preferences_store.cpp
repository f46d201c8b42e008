/*
 * Checks a preferences store kept in an INI file: values have to come back unchanged from a second
 * store opened on the same path, and a write that fails has to throw. The tests share one
 * temporary directory, so each uses file names of its own, and the values chosen are ones that INI
 * syntax could easily distort.
 */
#include "services/settings_preferences_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QCoro::waitFor never returns when the task throws; this catches on the way.
template <typename Error> bool throws(QCoro::Task<void> task) {
    bool thrown = false;
    // The task and the flag are passed as parameters, not captured, because parameters live in the
    // coroutine frame while captures would die with the temporary lambda. The reference to the
    // flag stays valid since waitFor blocks until the coroutine ends.
    QCoro::waitFor([](QCoro::Task<void> task, bool& thrown) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const Error&) {
            thrown = true;
        }
    }(std::move(task), thrown));
    return thrown;
}

} // namespace

class TestSettingsPreferencesStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void absentKeyIsNone() {
        const SettingsPreferencesStore store(path("absent.ini"));
        QVERIFY(!store.getString("orvex_accounts"));
        // Reading alone must not create the file.
        QVERIFY(!QFile::exists(path("absent.ini")));
    }

    void valuesSurviveARestart_data() {
        QTest::addColumn<QString>("value");
        // Has to come back as a present but empty value; a missing one would not compare equal.
        QTest::newRow("empty") << QString();
        QTest::newRow("json") << QStringLiteral("[{\"label\":\"CP (清屏)\",\"cmd\":\"CP\"}]");
        // In an INI file QSettings reads unquoted commas as list separators, so this text must be
        // escaped to stay one string.
        QTest::newRow("commas") << QStringLiteral("a, b, c");
        // QSettings marks typed values with a leading "@", so plain text that begins with it needs
        // escaping too.
        QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("line breaks and quotes") << QStringLiteral("a\n\"b\"\r\\c;d=e");
        QTest::newRow("non-BMP") << QStringLiteral("航班 ✈ 😀");
    }

    void valuesSurviveARestart() {
        QFETCH(QString, value);
        // The row's name is part of the file name, so no row reads what another one wrote.
        const QString file = path(QStringLiteral("roundtrip-%1.ini").arg(QTest::currentDataTag()));
        {
            SettingsPreferencesStore store(file);
            QCoro::waitFor(store.setString("orvex_current_account", value));
            QCOMPARE(store.getString("orvex_current_account"), value);
        }
        SettingsPreferencesStore reopened(file);
        QCOMPARE(reopened.getString("orvex_current_account"), value);
    }

    void aWriteReplaces() {
        SettingsPreferencesStore store(path("replace.ini"));
        QCoro::waitFor(store.setString("llm_config", "one"));
        QCoro::waitFor(store.setString("llm_config", "two"));
        QCOMPARE(SettingsPreferencesStore(path("replace.ini")).getString("llm_config"),
                 QStringLiteral("two"));
    }

    void failedWriteThrows() {
        // A regular file where a directory is needed makes the path below it impossible to create,
        // whatever rights the user running the test has.
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SettingsPreferencesStore store(path("blocker/prefs.ini"));
        QVERIFY(throws<PreferencesStoreError>(store.setString("orvex_shortcuts", "[]")));
        // A store on a writable file is not affected by that failure.
        SettingsPreferencesStore other(path("fine.ini"));
        QCoro::waitFor(other.setString("orvex_shortcuts", "[]"));
        QCOMPARE(other.getString("orvex_shortcuts"), QStringLiteral("[]"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPreferencesStore)
#include "tst_settings_preferences_store.moc"
