// The saved accounts in a real INI file: what a load followed by a save
// writes back, and where the passwords end up.
#include "services/in_memory_credential_store.h"
#include "services/settings_preferences_store.h"
#include "session/account_store.h"

#include <QCoroTask>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// JSON written with single quotes, to keep the table readable.
QString j(const char* text) {
    // Replaces every single quote, so the texts in the table cannot contain an apostrophe.
    // Backslashes pass through and reach the JSON parser as escapes.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

const QString kAccountsKey = QStringLiteral("orvex_accounts");
// Credentials are filed under a fixed prefix followed by the account's name.
const QString kPasswordOfA = QStringLiteral("account-password/A");

} // namespace

class TestAccountStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<InMemoryCredentialStore> m_credentials;

    QString iniPath() const { return m_dir->filePath(QStringLiteral("sablo.ini")); }

    // Builds a new AccountStore over a newly opened INI file on each call. Two calls therefore
    // share only the file and m_credentials, and a save cannot lean on anything an earlier load
    // left in its store object.
    AccountStore store() const {
        return AccountStore(std::make_shared<SettingsPreferencesStore>(iniPath()), m_credentials);
    }

    // Goes through QSettings directly, so a test can plant text that AccountStore would not write
    // itself. The sync puts it on disk before another store opens the file.
    void storeValue(const QString& key, const QString& value) const {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

    std::optional<QString> storedValue(const QString& key) const {
        return SettingsPreferencesStore(iniPath()).getString(key);
    }

private slots:
    // Qt Test runs this before every test function and every data row. Replacing m_dir also
    // deletes the previous directory with its INI file.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_credentials = std::make_shared<InMemoryCredentialStore>();
    }

    void loadThenSaveWritesTheStoredTextBack_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("secret"); // of account "A" before the load; empty: none
        QTest::addColumn<bool>("reachable"); // the credential store
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("passwords"); // in memory after the load
        QTest::addColumn<QString>("secretAfter");   // of account "A" after the save

        const QString current =
            j("[{'name':'A','username':'u','password':'','host':'h.example','port':9000,"
              "'ssl':false,'createdAt':'2026-12-16T02:33:12.123456'}]");
        QTest::newRow("current format")
            << current << "" << true << current << QStringList{""} << "";
        // The password reaches the loaded account, yet the written JSON still has the empty string
        // in its place.
        QTest::newRow("password from the credential store")
            << current << "pw" << true << current << QStringList{"pw"} << "pw";
        const QString older = j("[{'host':'h','name':'A','note':'北京','port':23,"
                                "'extra':{'k':[1,2.5,null,true]}},{'name':'B','ssl':true}]");
        // Key order, unknown keys and nested values are kept as they were, and no password key is
        // added to a record that has neither the key nor a stored credential.
        QTest::newRow("older records, other order, unknown keys")
            << older << "" << true << older << QStringList{"", ""} << "";
        const QString wrongTypes = j("[{'name':'A','username':5,'host':[],'port':'23',"
                                     "'ssl':'true','createdAt':null}]");
        // Values of an unexpected type are written back as they were, not replaced by defaults.
        QTest::newRow("values of the wrong type")
            << wrongTypes << "" << true << wrongTypes << QStringList{""} << "";
        // 18446744073709551615 is 2^64 - 1, too large for qint64 and not exact as a double, yet
        // its digits must survive. Only the spelling of 1e300 changes, to 1e+300.
        QTest::newRow("numbers out of range or fractional")
            << j("[{'name':'A','port':18446744073709551615,'n':-1,'f':23.5,'big':1e300}]") << ""
            << true << j("[{'name':'A','port':18446744073709551615,'n':-1,'f':23.5,'big':1e+300}]")
            << QStringList{""} << "";
        QTest::newRow("password in clear text moves to the credential store")
            << j("[{'name':'A','password':'clear','host':'h'}]") << "" << true
            << j("[{'name':'A','password':'','host':'h'}]") << QStringList{"clear"} << "clear";
        // A password that is not a string counts as none: the 5 is blanked in place and nothing
        // goes to the credential store.
        QTest::newRow("password of another type")
            << j("[{'name':'A','password':5,'port':1}]") << "" << true
            << j("[{'name':'A','password':'','port':1}]") << QStringList{""} << "";
        // Here the record does gain a password key, empty and at the end, because the credential
        // store supplied a password for it.
        QTest::newRow("no password key, one in the credential store")
            << j("[{'name':'A','host':'h'}]") << "pw" << true
            << j("[{'name':'A','host':'h','password':''}]") << QStringList{"pw"} << "pw";
        // The loaded account keeps "clear" in memory, but the save blanks it in the file even
        // though the credential store could not take it.
        QTest::newRow("credential store unavailable: nothing in clear text")
            << j("[{'name':'A','password':'clear'}]") << "" << false
            << j("[{'name':'A','password':''}]") << QStringList{"clear"} << "";
        QTest::newRow("white space and escapes")
            << j("[ {'name' : '\\u540d', 'host':'a\\/b'} ]") << "" << true
            << j("[{'name':'名','host':'a/b'}]") << QStringList{""} << "";
        QTest::newRow("empty list") << "[]"
                                    << "" << true << "[]" << QStringList{} << "";
        // Text that is not a list of records loads as an empty list, and saving that writes "[]".
        // The credential of account "A" stays, so a save does not delete passwords of accounts
        // missing from its list.
        QTest::newRow("not JSON") << "A,B"
                                  << "pw" << true << "[]" << QStringList{} << "pw";
        QTest::newRow("truncated")
            << j("[{'name':'A'}") << "" << true << "[]" << QStringList{} << "";
        QTest::newRow("an object")
            << j("{'name':'A'}") << "" << true << "[]" << QStringList{} << "";
        // One bad element discards the whole list, including the valid record before it.
        QTest::newRow("an element that is not an object")
            << j("[{'name':'A'},2]") << "" << true << "[]" << QStringList{} << "";
    }

    void loadThenSaveWritesTheStoredTextBack() {
        QFETCH(QString, stored);
        QFETCH(QString, secret);
        QFETCH(bool, reachable);
        QFETCH(QString, written);
        QFETCH(QStringList, passwords);
        QFETCH(QString, secretAfter);
        // Has to come before setReachable, since the rows with an unreachable store need their
        // setup done while it still answers.
        if (!secret.isEmpty())
            QCoro::waitFor(m_credentials->write(kPasswordOfA, secret));
        m_credentials->setReachable(reachable);
        storeValue(kAccountsKey, stored);

        const auto accounts = QCoro::waitFor(store().load());
        // The list has to be present even for unreadable text; only a missing key gives no list at
        // all.
        QVERIFY(accounts);
        QStringList loaded;
        for (const SavedAccount& account : *accounts)
            loaded.append(account.password());
        QCOMPARE(loaded, passwords);

        // This is a different AccountStore from the one that loaded, so key order, unknown keys
        // and odd values have to travel inside the SavedAccount objects.
        QCoro::waitFor(store().save(*accounts));
        QCOMPARE(storedValue(kAccountsKey), written);
        // Made reachable again so it can be read; the secret is compared only for rows in which
        // the save could use the store.
        m_credentials->setReachable(true);
        if (reachable)
            QCOMPARE(QCoro::waitFor(m_credentials->read(kPasswordOfA)).value_or(QString()),
                     secretAfter);
    }

    // A first start reads no list and no selection; the selection is stored
    // as plain text, not JSON.
    void nothingStoredReadsNothing() {
        QVERIFY(!QCoro::waitFor(store().load()));
        QVERIFY(!store().currentName());
        QCoro::waitFor(store().saveCurrentName(QStringLiteral("生产 \"A\"")));
        QCOMPARE(store().currentName(), QStringLiteral("生产 \"A\""));
        // Saving the selection must not create an account list, or the next start would no longer
        // look like a first one.
        QVERIFY(!storedValue(kAccountsKey));
    }

    // A new record's keys come in the order the account form has always
    // written them, and its password only goes to the credential store.
    void newRecordIsWrittenInItsKeyOrder() {
        const SavedAccount account(QStringLiteral("A"), QStringLiteral("u"), QStringLiteral("pw"),
                                   QStringLiteral("h"), 23, true,
                                   QStringLiteral("2026-12-16T02:33:12.123"));
        QCoro::waitFor(store().save({account}));
        // The password key is present but empty, in its usual place after the username.
        QCOMPARE(storedValue(kAccountsKey),
                 j("[{'name':'A','username':'u','password':'','host':'h','port':23,'ssl':true,"
                   "'createdAt':'2026-12-16T02:33:12.123'}]"));
        QCOMPARE(QCoro::waitFor(m_credentials->read(kPasswordOfA)), QStringLiteral("pw"));
        const auto reloaded = QCoro::waitFor(store().load());
        QVERIFY(reloaded && reloaded->size() == 1);
        QCOMPARE(reloaded->first(), account);
        // QCOMPARE wants both sides of the same type, hence the explicit qint64.
        QCOMPARE(reloaded->first().port(), qint64(23));
        QVERIFY(reloaded->first().ssl());
    }

    void forgetPasswordRemovesOnlyThatAccount() {
        QCoro::waitFor(m_credentials->write(kPasswordOfA, QStringLiteral("a")));
        // A second account's password is there to show that only the named entry goes, not
        // everything under the prefix.
        QCoro::waitFor(m_credentials->write(QStringLiteral("account-password/B"), "b"));
        QCoro::waitFor(store().forgetPassword(QStringLiteral("A")));
        QVERIFY(!m_credentials->contains(kPasswordOfA));
        QVERIFY(m_credentials->contains(QStringLiteral("account-password/B")));
    }
};

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_account_store.moc"
