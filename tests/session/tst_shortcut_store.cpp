// The shortcut list in a real INI file: what a load followed by a save
// writes back.
#include "services/settings_preferences_store.h"
#include "session/shortcut_store.h"

#include <QCoroTask>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// JSON written with single quotes, to keep the table readable.
QString j(const char* text) {
    // Each single quote becomes a double quote, so a label or command in the table cannot hold an
    // apostrophe of its own. The source text is read as UTF-8 because some labels are Chinese.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

const QString kShortcutsKey = QStringLiteral("orvex_shortcuts");

// Compared as exact text, so the order of records, label before cmd and the lack of spaces between
// tokens all count.
const QString kDefaults =
    j("[{'label':'CP (清屏)','cmd':'CP'},{'label':'IG (忽略)','cmd':'IG'},"
      "{'label':'DA (显示地址)','cmd':'DA'},{'label':'QTE (查询票价)','cmd':'QTE'},"
      "{'label':'PN (下页)','cmd':'PN'},{'label':'MD (翻页)','cmd':'MD'},"
      "{'label':'XE (取消)','cmd':'XE'}]");

} // namespace

class TestShortcutStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString iniPath() const { return m_dir->filePath(QStringLiteral("sablo.ini")); }

    // A new store on the same INI file at each call, so nothing passes between stores except
    // through the settings.
    std::shared_ptr<SettingsPreferencesStore> prefs() const {
        return std::make_shared<SettingsPreferencesStore>(iniPath());
    }

    // Writes the raw text past the store, which lets a row plant values that a save would not
    // produce. The sync comes before a store reads the key.
    void storeValue(const QString& key, const QString& value) const {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

private slots:
    // Qt Test calls this before each data row too, so a row starts without the INI file of the row
    // before; replacing the pointer deletes the old folder.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void loadThenSaveWritesBack_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        // With present false the stored column is not used: the key is missing from the file.
        QTest::newRow("nothing stored: the defaults") << false << "" << kDefaults;
        const QString current = j("[{'label':'查询','cmd':'AV:PEK'},{'label':'L','cmd':''}]");
        QTest::newRow("current format") << true << current << current;
        // The keys z, cmd, a, label come back as label, cmd, a, z.
        QTest::newRow("label and cmd lead, other keys follow in key order")
            << true << j("[{'z':'1','cmd':'C','a':'2','label':'L'}]")
            << j("[{'label':'L','cmd':'C','a':'2','z':'1'}]");
        QTest::newRow("a record without cmd")
            << true << j("[{'label':'L'}]") << j("[{'label':'L'}]");
        // A valid list without records is a choice to keep, unlike the damaged values below.
        QTest::newRow("empty list stays empty") << true << "[]"
                                                << "[]";
        QTest::newRow("not JSON") << true << "CP,IG" << kDefaults;
        QTest::newRow("an empty text") << true << "" << kDefaults;
        QTest::newRow("an object") << true << j("{'label':'L','cmd':'C'}") << kDefaults;
        QTest::newRow("[1]") << true << "[1]" << kDefaults;
        QTest::newRow("a number as value") << true << j("[{'label':'L','cmd':1}]") << kDefaults;
        QTest::newRow("a null value") << true << j("[{'label':'L','cmd':null}]") << kDefaults;
        // A single bad record drops the whole list: the good L/C record is not kept beside the
        // defaults.
        QTest::newRow("one bad record among good ones")
            << true << j("[{'label':'L','cmd':'C'},{'label':['L']}]") << kDefaults;
    }

    void loadThenSaveWritesBack() {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        if (present)
            storeValue(kShortcutsKey, stored);
        const ShortcutStore store(prefs());
        const auto shortcuts = store.load();
        // Loading never writes: a damaged value stays until the next save.
        QCOMPARE(SettingsPreferencesStore(iniPath()).getString(kShortcutsKey),
                 present ? std::optional<QString>(stored) : std::nullopt);
        QCoro::waitFor(store.save(shortcuts));
        QCOMPARE(SettingsPreferencesStore(iniPath()).getString(kShortcutsKey), written);
    }
};

QTEST_GUILESS_MAIN(TestShortcutStore)
#include "tst_shortcut_store.moc"
