/*
 * Checks how the interface language is chosen at start, installed for the running program and
 * changed in the preferences for the next start. The installed language belongs to the whole
 * process, so the tests depend on init() and cleanup() to bring back a known state around each
 * one. Problems arrive through a report callback that collects them in a list, so a test can ask
 * for silence or for one particular message.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "language/interface_language.h"
#include "screens/app_harness.h"
#include "screens/preferences/preferences_dialog.h"
#include "screens/terminal/tool_button.h"
#include "services/settings_preferences_store.h"

using Language = InterfaceLanguage::Language;

namespace {

// The data folder the build puts beside this test, as beside the program.
QString translations() {
    return InterfaceLanguage::translationsDirectory();
}

// findChildren searches the whole tree below root, so buttons count at any depth, whether visible
// or not.
QStringList labelsOf(const QWidget* root) {
    QStringList labels;
    for (const ToolButton* button : root->findChildren<ToolButton*>())
        labels << button->label();
    return labels;
}

} // namespace

class TestInterfaceLanguage : public QObject {
    Q_OBJECT

private:
    // One folder serves all the tests and is deleted with the test object, which is why init() has
    // to remove the ini file in between.
    QTemporaryDir dir;
    QStringList reported;
    std::function<void(const QString&)> report = [this](const QString& line) { reported << line; };

    QString iniPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }
    // The local QSettings writes its changes out when it is destroyed on return, so the value is
    // in the file before a test opens its own store on it.
    void store(const QString& key, const QString& value) {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so a language
    // remembered by one row cannot decide the next.
    void init() {
        QFile::remove(iniPath());
        reported.clear();
    }
    // Runs after a failed test too, so English left installed does not reach the next one.
    void cleanup() { InterfaceLanguage::install(Language::Chinese, translations(), report); }

    void choosesByArgumentThenStoredChoice_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<Language>("expected");
        QTest::addColumn<bool>("reports");

        const QString en = QStringLiteral("en");
        const QString zh = QStringLiteral("zh");
        QTest::newRow("default") << QStringList{} << QString() << Language::Chinese << false;
        QTest::newRow("--lang en")
            << QStringList{"--lang", "en"} << QString() << Language::English << false;
        QTest::newRow("--lang=en")
            << QStringList{"--lang=en"} << QString() << Language::English << false;
        // The region does not matter: en_US counts as en.
        QTest::newRow("en_US") << QStringList{"--lang", "en_US"} << QString() << Language::English
                               << false;
        QTest::newRow("stored en") << QStringList{} << en << Language::English << false;
        QTest::newRow("argument beats stored")
            << QStringList{"--lang", "zh"} << en << Language::Chinese << false;
        // Mixes both spellings of the option. zh comes first and --lang=en last, so English wins,
        // also over the stored zh.
        QTest::newRow("last argument counts")
            << QStringList{"--lang", "zh", "--lang=en"} << zh << Language::English << false;
        // An argument that names no known language is reported and then passed over, so the stored
        // en decides.
        QTest::newRow("unknown argument, stored used")
            << QStringList{"--lang", "fr"} << en << Language::English << true;
        QTest::newRow("missing value")
            << QStringList{"--lang"} << QString() << Language::Chinese << true;
        // An unknown stored value falls back to Chinese without a report, unlike an unknown
        // argument.
        QTest::newRow("unknown stored")
            << QStringList{} << QStringLiteral("xx") << Language::Chinese << false;
        // The en here belongs to another option and must not be taken for a language.
        QTest::newRow("other options ignored")
            << QStringList{"--platform", "en"} << QString() << Language::Chinese << false;
    }
    void choosesByArgumentThenStoredChoice() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stored);
        QFETCH(Language, expected);
        QFETCH(bool, reports);
        if (!stored.isEmpty())
            store(InterfaceLanguage::preferenceKey, stored);
        auto prefs = std::make_shared<SettingsPreferencesStore>(iniPath());
        QCOMPARE(InterfaceLanguage::choose(arguments, prefs, report), expected);
        QCOMPARE(!reported.isEmpty(), reports);
        // A language given on the command line is remembered like a choice on the page.
        const bool given =
            InterfaceLanguage::parse(InterfaceLanguage::argument(arguments).value_or(QString()))
                .has_value();
        // With --lang zh over a stored en, given is true and the file must now hold the code for
        // Chinese. With --lang fr over a stored en, given is false and en must still be there.
        // Rows with neither a valid argument nor a stored value skip this check.
        if (given || !stored.isEmpty())
            QCOMPARE(QSettings(iniPath(), QSettings::IniFormat)
                         .value(InterfaceLanguage::preferenceKey)
                         .toString(),
                     given ? InterfaceLanguage::code(expected) : stored);
        // Without a valid argument the next start follows the stored value, and Chinese stands in
        // when nothing or something unknown, such as xx, is stored.
        QCOMPARE(InterfaceLanguage::nextStart(),
                 given ? expected : InterfaceLanguage::parse(stored).value_or(Language::Chinese));
    }

    void englishTranslatesAndChineseRestoresTheSource() {
        QCOMPARE(InterfaceLanguage::install(Language::English, translations(), report),
                 Language::English);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        QCOMPARE(QCoreApplication::translate("KeyMap", "发送"), QStringLiteral("Send"));
        QCOMPARE(InterfaceLanguage::current(), Language::English);

        QCOMPARE(InterfaceLanguage::install(Language::Chinese, translations(), report),
                 Language::Chinese);
        // The program's source texts are Chinese, and translate() returns the source text when no
        // translator has an entry for it. Getting 发送 back therefore shows that the English catalog
        // is no longer in use.
        QCOMPARE(QCoreApplication::translate("KeyMap", "发送"), QStringLiteral("发送"));
    }

    // Qt's own dialogs (print, files, questions) speak the language in use.
    void qtsOwnDialogsFollowTheLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("cancel");
        // Qt's own source texts are English, so here Chinese is the language that needs a catalog,
        // the reverse of the program's own texts.
        QTest::newRow("Chinese") << Language::Chinese << QStringLiteral("打印")
                                 << QStringLiteral("取消");
        QTest::newRow("English") << Language::English << QStringLiteral("Print")
                                 << QStringLiteral("Cancel");
    }
    void qtsOwnDialogsFollowTheLanguage() {
        QFETCH(Language, language);
        QFETCH(QString, print);
        QFETCH(QString, cancel);
        // Installed after the other language, which must not linger.
        const Language other =
            language == Language::Chinese ? Language::English : Language::Chinese;
        InterfaceLanguage::install(other, translations(), report);
        QCOMPARE(InterfaceLanguage::install(language, translations(), report), language);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));

        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), print);
        // Built after both installs, so its standard button takes its text from the language
        // installed last.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
    }

    // The last argument names a folder that does not exist, so Qt's Chinese catalog cannot be
    // found. Chinese is installed all the same, with one report naming the file, and only Qt's own
    // texts stay in their English source form.
    void missingQtCatalogIsReportedOnly() {
        QCOMPARE(InterfaceLanguage::install(Language::Chinese, translations(), report,
                                            dir.filePath("nowhere")),
                 Language::Chinese);
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.first().contains(QLatin1String("qtbase_zh_CN.qm")));
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
    }

    void missingTranslationIsReportedAndStaysChinese() {
        // The return value is the language really in use, which can differ from the one asked for:
        // without its catalog, English gives way to Chinese.
        QCOMPARE(InterfaceLanguage::install(Language::English, dir.filePath("nowhere"), report),
                 Language::Chinese);
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.first().contains(QLatin1String("sablo_en.qm")));
        QCOMPARE(InterfaceLanguage::current(), Language::Chinese);
    }

    // The screens are built in English; what the host and the assistant write is not.
    void screensInEnglishTerminalLinesUnchanged() {
        // Installed before the harness starts the app, so the screens are built with English
        // already in place.
        InterfaceLanguage::install(Language::English, translations(), report);
        AppHarness h;
        h.start();
        QCoro::waitFor(h.model()->preferencesLoaded());
        const QStringList labels = labelsOf(h.app.get());
        QVERIFY2(labels.contains(QStringLiteral("Send")), qPrintable(labels.join(',')));
        QVERIFY(labels.contains(QStringLiteral("History")));

        // No language-model settings: the assistant's own line stays as it is.
        QCoro::waitFor(h.model()->sendChatMessage(QStringLiteral("AV PEK SHA")));
        QVERIFY2(h.model()->terminalContent().contains(
                     QStringLiteral("[AI] 未配置 LLM，请先在设置中配置")),
                 qPrintable(h.model()->terminalContent()));
    }

    // The preferences store only their own key, with a language code whatever is shown.
    void preferencesStoreTheChoice() {
        AppHarness h;
        h.start();
        QCoro::waitFor(h.model()->preferencesLoaded());
        auto* dialog = PreferencesDialog::showFor(h.model(), h.app->homeScreen());
        QVERIFY(dialog);
        auto* choice = dialog->findChild<QComboBox*>("languageChoice");
        QVERIFY(choice);
        QCOMPARE(choice->accessibleName(), QStringLiteral("界面语言 / Language"));
        QCOMPARE(choice->currentText(), QStringLiteral("中文"));
        QPushButton* apply =
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);

        const int english = choice->findText(QStringLiteral("English"));
        choice->setCurrentIndex(english);
        // QComboBox sends activated only when a user picks an entry, not on setCurrentIndex, so
        // the test sends it itself to act as a user would.
        emit choice->activated(english);
        apply->click();
        // Polled, because the store may receive the choice only after click() has returned.
        QTRY_COMPARE(h.prefs->getString(InterfaceLanguage::preferenceKey),
                     std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(InterfaceLanguage::nextStart(), Language::English);
        // This run keeps its language.
        QCOMPARE(InterfaceLanguage::current(), Language::Chinese);
        // The screens already built must keep their Chinese labels as well.
        QVERIFY(labelsOf(h.app.get()).contains(QStringLiteral("发送")));

        // Going back must store zh outright; removing the key would leave an empty optional and
        // fail the comparison, even though Chinese is the default.
        const int chinese = choice->findText(QStringLiteral("中文"));
        choice->setCurrentIndex(chinese);
        emit choice->activated(chinese);
        apply->click();
        QTRY_COMPARE(h.prefs->getString(InterfaceLanguage::preferenceKey),
                     std::optional<QString>(QStringLiteral("zh")));
    }
};

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interface_language.moc"
