// The preferences dialog: opened by its key on the screen, each page stored
// under its own key on OK and on Apply, nothing on Cancel.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "language/interface_language.h"
#include "screens/app_harness.h"
#include "screens/preferences/preferences_dialog.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "services/network_proxy.h"
#include "services/proxy_settings.h"
#include "sessionlog/session_log_settings.h"
#include "view/terminal_view.h"

using Edit = std::function<void(PreferencesDialog*)>;
// The data table carries its columns as QVariants, so addColumn<Edit> and QFETCH(Edit, ...) need
// this function type known to Qt's metatype system.
Q_DECLARE_METATYPE(Edit)

namespace {

// Selects an entry by its shown text, so the texts passed in must match the list as displayed.
// setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user;
// code that listens for that signal would otherwise miss the edit.
void pick(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index); // what a pick from the list reports
}

// One edit on each page.
void chooseNoProxy(PreferencesDialog* dialog) {
    pick(dialog->findChild<QComboBox*>("proxyMode"), QStringLiteral("不使用代理"));
}
void turnOnSessionLog(PreferencesDialog* dialog) {
    dialog->findChild<QCheckBox*>("sessionLogEnabled")->click();
}
void keepTwoThousandLines(PreferencesDialog* dialog) {
    dialog->findChild<QSpinBox*>("scrollbackLines")->setValue(2000);
}
void chooseEnglish(PreferencesDialog* dialog) {
    pick(dialog->findChild<QComboBox*>("languageChoice"), QStringLiteral("English"));
}

} // namespace

// Each test gets a started program of its own, opens the dialog from the terminal view, changes
// controls found by object name and then looks at two places: the stored preferences and the
// settings in effect. Some of those settings are static and outlive the harness, so init and
// cleanup both put them back.
class TstPreferencesDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    // Looked up afresh on each call, because the dialog goes away on OK and Cancel. Null means
    // that none exists, which is how the tests detect that it has closed.
    PreferencesDialog* dialog() const { return h->app->findChild<PreferencesDialog*>(); }
    // Finds the button by its standard role, so its label and language do not matter. A dialog
    // must be open when this is called.
    QPushButton* button(QDialogButtonBox::StandardButton which) const {
        return dialog()->findChild<QDialogButtonBox*>()->button(which);
    }
    // Sends Ctrl+Alt+S to the terminal view and returns once the dialog is visible. A failed check
    // leaves this helper but not the test that called it.
    void openByKey() {
        auto* view = h->app->homeScreen()->findChild<TerminalView*>();
        QVERIFY(view);
        // The window manager's part once a dialog has closed; the offscreen platform has none.
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(dialog() && dialog()->isVisible());
    }
    std::optional<QString> stored(const QString& key) const { return h->prefs->getString(key); }
    // Both settings are reached through static functions, so a value applied by one test would
    // still be there in the next one, whatever happens to the harness.
    void resetProgramState() {
        NetworkProxy::apply(ProxySettings{});
        SessionLogSettings::apply(SessionLogSettings{});
    }

private slots:
    void initTestCase() { AppHarness::applyTheme(); }
    void init() {
        // Reset before the start, so the new program does not begin with settings left by an
        // earlier test.
        resetProgramState();
        h = std::make_unique<AppHarness>();
        h->start();
        // Loading the preferences is asynchronous. Without this wait a test could take its
        // starting values, such as the line limit, before the stored ones have arrived.
        QCoro::waitFor(h->model()->preferencesLoaded());
    }
    // The order matters: storing the language needs the preferences, which belong to the harness,
    // so it comes before the harness is destroyed. The static settings are cleared last, after the
    // program that used them is gone.
    void cleanup() {
        // The next start's language is the program's; put it back.
        QCoro::waitFor(InterfaceLanguage::store(*h->prefs, InterfaceLanguage::Language::Chinese));
        h.reset();
        resetProgramState();
    }

    void opensByItsKeyWithItsPages() {
        openByKey();
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("首选项"));
        QStringList pages;
        auto* list = dialog()->findChild<QListWidget*>("preferencesPages");
        for (int i = 0; i < list->count(); ++i)
            pages << list->item(i)->text();
        // The lists are compared as a whole, so a page added, removed or moved fails here.
        QCOMPARE(pages, (QStringList{QStringLiteral("网络"), QStringLiteral("会话日志"),
                                     QStringLiteral("屏幕"), QStringLiteral("语言")}));
        // Nothing edited yet: nothing to apply.
        QVERIFY(!button(QDialogButtonBox::Apply)->isEnabled());
        // A second press raises the same dialog.
        QTest::keyClick(h->app->homeScreen()->findChild<TerminalView*>(), Qt::Key_S,
                        Qt::ControlModifier | Qt::AltModifier);
        // A second dialog would make this count 2.
        QCOMPARE(h->app->findChildren<PreferencesDialog*>().size(), 1);
    }

    // Four edits with two buttons each give eight rows, named for example "proxy, OK" and "proxy,
    // Apply". A new page needs one entry in the table and, to check its effect, one more branch at
    // the end of the test.
    void eachPageIsStoredUnderItsKey_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok"); // OK, else Apply
        const struct {
            const char* name;
            Edit edit;
            QString key;
            QString value;
        } rows[] = {
            {"proxy", chooseNoProxy, QStringLiteral("network_proxy_mode"), QStringLiteral("none")},
            {"session log", turnOnSessionLog, QStringLiteral("session_log_enabled"),
             QStringLiteral("true")},
            {"scrollback", keepTwoThousandLines, ScrollbackLimit::preferenceKey,
             QStringLiteral("2000")},
            {"language", chooseEnglish, InterfaceLanguage::preferenceKey, QStringLiteral("en")},
        };
        for (const auto& row : rows) {
            QTest::addRow("%s, OK", row.name) << row.edit << row.key << row.value << true;
            QTest::addRow("%s, Apply", row.name) << row.edit << row.key << row.value << false;
        }
    }

    // Makes one edit, confirms that it is still pending, presses the row's button and then checks
    // storage, the dialog's state and the setting in effect, in that order.
    void eachPageIsStoredUnderItsKey() {
        QFETCH(Edit, edit);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        openByKey();
        // A combo box without a selection has index -1. Waiting for a real index lets the stored
        // proxy mode show up before the edit is made.
        QTRY_VERIFY(dialog()->findChild<QComboBox*>("proxyMode")->currentIndex() >= 0);
        edit(dialog());
        // A key that was never written gives an empty optional and passes too. What must not be
        // there yet is the new value.
        QVERIFY(stored(key) != std::optional<QString>(value)); // not before OK or Apply
        QVERIFY(button(QDialogButtonBox::Apply)->isEnabled());

        QTest::mouseClick(button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Apply),
                          Qt::LeftButton);
        // Polled, since the write may finish some time after the click.
        QTRY_COMPARE(stored(key), std::optional<QString>(value));
        // OK ends with the dialog gone. Apply keeps it open and disables its button again, as no
        // edit is pending any more.
        if (ok) {
            QTRY_VERIFY(!dialog());
        } else {
            QVERIFY(dialog()->isVisible());
            QTRY_VERIFY(!button(QDialogButtonBox::Apply)->isEnabled());
        }
        // Applied as well as stored.
        if (key == QStringLiteral("network_proxy_mode"))
            QCOMPARE(NetworkProxy::current().mode, ProxySettings::Mode::None);
        // Each row matches one of these four branches, the one for the page it edited.
        if (key == QStringLiteral("session_log_enabled"))
            QVERIFY(SessionLogSettings::applied().enabled);
        if (key == ScrollbackLimit::preferenceKey)
            QCOMPARE(h->model()->buffer().lineLimit(), 2000);
        // The language is checked as the choice for the next start, not as a change to the running
        // interface.
        if (key == InterfaceLanguage::preferenceKey)
            QCOMPARE(InterfaceLanguage::nextStart(), InterfaceLanguage::Language::English);
    }

    void cancelWritesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }

    // Edits all four pages in one dialog before dropping them, so a single page that wrote or
    // applied early would be caught.
    void cancelWritesNothing() {
        QFETCH(bool, escape);
        openByKey();
        QTRY_VERIFY(dialog()->findChild<QComboBox*>("proxyMode")->currentIndex() >= 0);
        // Taken after the dialog has opened, so writes made while starting up or opening do not
        // count against Cancel.
        const int writes = h->prefs->writeCount();
        const qsizetype lines = h->model()->buffer().lineLimit();
        for (const Edit& edit : {Edit(chooseNoProxy), Edit(turnOnSessionLog),
                                 Edit(keepTwoThousandLines), Edit(chooseEnglish)})
            edit(dialog());
        // Esc goes to the page list inside the dialog, so the key has to find its way up from a
        // child widget as it would in use.
        if (escape)
            QTest::keyClick(dialog()->findChild<QListWidget*>("preferencesPages"), Qt::Key_Escape);
        else
            QTest::mouseClick(button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(!dialog());
        // That nothing happens cannot be polled for, so a fixed pause gives a late write time to
        // show itself.
        QTest::qWait(50); // no write still on its way
        QCOMPARE(h->prefs->writeCount(), writes);
        QCOMPARE(h->credentials->size(), 0);
        QCOMPARE(NetworkProxy::current(), ProxySettings{});
        QCOMPARE(SessionLogSettings::applied(), SessionLogSettings{});
        QCOMPARE(h->model()->buffer().lineLimit(), lines);
        // Relies on cleanup having put Chinese back after the rows that chose English.
        QCOMPARE(InterfaceLanguage::nextStart(), InterfaceLanguage::Language::Chinese);

        // Opened again, it shows what is stored, not the dropped edits.
        openByKey();
        // Stops here if opening failed, because the checks in openByKey return only from that
        // helper and the next lines use the dialog.
        QVERIFY(dialog());
        QTRY_COMPARE(dialog()->findChild<QComboBox*>("proxyMode")->currentText(),
                     QStringLiteral("使用系统代理设置"));
        QVERIFY(!dialog()->findChild<QCheckBox*>("sessionLogEnabled")->isChecked());
        QCOMPARE(dialog()->findChild<QComboBox*>("languageChoice")->currentText(),
                 QStringLiteral("中文"));
    }
};

QTEST_MAIN(TstPreferencesDialog)
#include "tst_preferences_dialog.moc"
