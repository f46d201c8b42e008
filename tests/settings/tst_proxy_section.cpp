// The settings page's network proxy section, driven through its controls.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "screens/app_harness.h"
#include "screens/common/snack_bar.h"
#include "screens/settings/settings_screen.h"
#include "services/credential_store.h"
#include "services/network_proxy.h"
#include "services/proxy_settings.h"

using Mode = ProxySettings::Mode;

// Each test opens the settings page with its button, types into the fields and presses Save. The
// outcome is read from three places: the proxy settings in effect, the preferences and the
// credential store. A change back to the home page tells that saving went through; a refused save
// stays on the page and shows a notice.
class TstProxySection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    // Null when another page is in front, so this also tells whether the settings page is the
    // current one. The field helpers below go through it and need that page open.
    SettingsScreen* page() const {
        return qobject_cast<SettingsScreen*>(h->pages()->currentWidget());
    }
    QLineEdit* edit(const char* name) const { return page()->findChild<QLineEdit*>(name); }
    QComboBox* mode() const { return page()->findChild<QComboBox*>("proxyMode"); }
    // Goes by the visible label and returns the first match, or null when no button carries that
    // text.
    QPushButton* button(const QString& text) const {
        for (QPushButton* candidate : page()->findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    // Works from the home page as well as after a save, which leads back there, so a test can open
    // the page twice.
    void openPage() {
        QTest::mouseClick(h->find<QAbstractButton>("settingsButton"), Qt::LeftButton);
        QVERIFY(page());
    }
    // Replaces the field's content by key events, so the field's own input rules apply as they do
    // for a user. The explicit Delete matters for an empty text: keyClicks then sends nothing, and
    // the old content would stay.
    void type(const char* field, const QString& text) {
        QLineEdit* target = edit(field);
        target->selectAll();
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClicks(target, text);
    }
    // The text must be one of the list's entries. As setCurrentIndex does not emit activated, the
    // signal is sent by hand.
    void chooseMode(const QString& text) {
        QComboBox* box = mode();
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        emit box->activated(index); // what a pick from the list reports
    }
    // Save covers the whole page, so the tests that press it fill in these fields as well and
    // leave the proxy fields to decide the result.
    void fillLanguageModel() {
        type("baseUrl", QStringLiteral("https://api.openai.com/v1"));
        type("apiKey", QStringLiteral("sk-secret"));
        type("model", QStringLiteral("gpt-4o-mini"));
    }
    std::optional<QString> stored(const char* key) const {
        return h->prefs->getString(QString::fromLatin1(key));
    }

private slots:
    // The harness is built here but not started. A test can first make the credential store
    // unreachable or save a proxy, and the program then starts with that in place.
    void init() {
        NetworkProxy::apply(ProxySettings{});
        h = std::make_unique<AppHarness>();
    }
    // The program goes first, then the static proxy settings return to their default so that the
    // next test does not inherit them.
    void cleanup() {
        h.reset();
        NetworkProxy::apply(ProxySettings{});
    }

    // The system's configuration by default; the manual fields are there but disabled.
    void startsWithTheSystemsConfiguration() {
        h->start();
        openPage();
        QCOMPARE(mode()->currentText(), QStringLiteral("使用系统代理设置"));
        QStringList items;
        for (int i = 0; i < mode()->count(); ++i)
            items << mode()->itemText(i);
        // Compares the entries in their order, not just their presence.
        QCOMPARE(items,
                 (QStringList{QStringLiteral("使用系统代理设置"), QStringLiteral("不使用代理"),
                              QStringLiteral("手动设置代理")}));
        // Disabled fields are still found by name, which also shows that they exist in this mode.
        // The same four are checked again after the switch to manual.
        for (const char* name : {"proxyHost", "proxyPort", "proxyUser", "proxyPassword"})
            QVERIFY2(!edit(name)->isEnabled(), name);
        chooseMode(QStringLiteral("手动设置代理"));
        for (const char* name : {"proxyHost", "proxyPort", "proxyUser", "proxyPassword"})
            QVERIFY2(edit(name)->isEnabled(), name);
        QCOMPARE(edit("proxyPassword")->echoMode(), QLineEdit::Password);
    }

    // Saved with the page: the password into the credential store, the rest into the
    // preferences, applied to the clients at once and shown again on the next opening.
    void manualProxyIsSavedAppliedAndShownAgain() {
        h->start();
        openPage();
        fillLanguageModel();
        chooseMode(QStringLiteral("手动设置代理"));
        // The spaces around the host are deliberate: the expected value further down has none, so
        // they must be trimmed on saving.
        type("proxyHost", QStringLiteral(" proxy.office.example "));
        type("proxyPort", QStringLiteral("3128"));
        type("proxyUser", QStringLiteral("desk7"));
        type("proxyPassword", QStringLiteral("pw-secret"));
        QCOMPARE(NetworkProxy::current(), ProxySettings{}); // not before Save
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);
        // The return to the home page marks the end of the save. The checks that follow do not
        // poll and depend on this wait.
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());

        ProxySettings expected;
        expected.mode = Mode::Manual;
        expected.host = QStringLiteral("proxy.office.example");
        expected.port = 3128;
        expected.user = QStringLiteral("desk7");
        expected.password = QStringLiteral("pw-secret");
        // Compares the settings as one value, so a difference in mode, host, port, user or
        // password fails here.
        QCOMPARE(NetworkProxy::current(), expected);
        QCOMPARE(stored("network_proxy_mode"), std::optional<QString>(QStringLiteral("manual")));
        QCOMPARE(stored("network_proxy_host"),
                 std::optional<QString>(QStringLiteral("proxy.office.example")));
        QCOMPARE(stored("network_proxy_port"), std::optional<QString>(QStringLiteral("3128")));
        QCOMPARE(stored("network_proxy_user"), std::optional<QString>(QStringLiteral("desk7")));
        // Reading the credential store is a coroutine, so the test waits for its result, unlike
        // the direct reads from the preferences above.
        QCOMPARE(QCoro::waitFor(h->credentials->read(credential_keys::proxyPassword())),
                 std::optional<QString>(QStringLiteral("pw-secret")));

        // Clears the proxy in effect, so the page opened next has to get its values from what was
        // saved.
        NetworkProxy::apply(ProxySettings{});
        openPage();
        // Polled because the page may fill in after it opens. Once the mode is right, the other
        // fields are compared directly.
        QTRY_COMPARE(mode()->currentText(), QStringLiteral("手动设置代理"));
        QCOMPARE(edit("proxyHost")->text(), expected.host);
        QCOMPARE(edit("proxyPort")->text(), QStringLiteral("3128"));
        QCOMPARE(edit("proxyUser")->text(), expected.user);
        QCOMPARE(edit("proxyPassword")->text(), expected.password);
    }

    // Without the credential store the password is used for this run and written
    // nowhere; the page shows it again while the run lasts.
    void passwordWithoutCredentialStoreStaysInMemory() {
        // Set before the start, so the store is out of reach for the program's whole run.
        h->credentials->setReachable(false);
        h->start();
        openPage();
        fillLanguageModel();
        chooseMode(QStringLiteral("手动设置代理"));
        type("proxyHost", QStringLiteral("proxy"));
        type("proxyPort", QStringLiteral("8080"));
        type("proxyUser", QStringLiteral("desk7"));
        type("proxyPassword", QStringLiteral("pw-secret"));
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());

        QCOMPARE(NetworkProxy::current().password, QStringLiteral("pw-secret"));
        QCOMPARE(h->credentials->size(), 0);
        // A missing key reads as an empty text here and passes. The language model's entry is
        // searched too, since the same Save writes the page's other fields.
        for (const char* key : {"network_proxy_mode", "network_proxy_host", "network_proxy_port",
                                "network_proxy_user", "llm_config"})
            QVERIFY2(!stored(key).value_or(QString()).contains(QStringLiteral("pw-secret")), key);
        // The applied proxy is not cleared first, unlike in the test above: the password has no
        // stored copy, so memory is the one place it can come from.
        openPage();
        QTRY_COMPARE(edit("proxyPassword")->text(), QStringLiteral("pw-secret"));
    }

    // A manual proxy needs its address and port; nothing is stored or applied without.
    void incompleteManualProxyIsRefused_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        // Two spaces stand for a host that is typed but blank. It counts as missing, which fits
        // the trimming of the host on saving.
        QTest::newRow("no host") << QStringLiteral("  ") << QStringLiteral("8080");
        QTest::newRow("no port") << QStringLiteral("proxy") << QString();
        // A port that parses as a number and is still refused: 0 counts as not filled in.
        QTest::newRow("port 0") << QStringLiteral("proxy") << QStringLiteral("0");
    }

    void incompleteManualProxyIsRefused() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        h->start();
        openPage();
        fillLanguageModel();
        chooseMode(QStringLiteral("手动设置代理"));
        type("proxyHost", host);
        type("proxyPort", port);
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);
        // A refusal causes no page change to wait for, so the test pauses and then checks that the
        // settings page is still in front.
        QTest::qWait(50);
        QVERIFY(page());
        SnackBar* notice = SnackBar::current(page());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("请填写代理服务器的地址和端口"));
        // The test stores nothing itself, so the count can be compared with 0. It covers the
        // language model fields too: a bad proxy holds back the whole page.
        QCOMPARE(h->prefs->writeCount(), 0);
        QCOMPARE(NetworkProxy::current(), ProxySettings{});
    }

    // Leaving manual mode keeps the typed proxy stored for later, and stops using it.
    void noProxyIsSavedAndApplied() {
        ProxySettings before;
        before.mode = Mode::Manual;
        before.host = QStringLiteral("proxy");
        before.port = 8080;
        // Saved before the start, so the program and its page find a manual proxy already stored.
        QCoro::waitFor(before.save(*h->prefs, *h->credentials));
        h->start();
        openPage();
        // Waits for the stored mode to appear before choosing another, so the choice is made on a
        // filled page.
        QTRY_COMPARE(mode()->currentText(), QStringLiteral("手动设置代理"));
        fillLanguageModel();
        chooseMode(QStringLiteral("不使用代理"));
        QVERIFY(!edit("proxyHost")->isEnabled());
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());
        QCOMPARE(NetworkProxy::current().mode, Mode::None);
        QCOMPARE(stored("network_proxy_mode"), std::optional<QString>(QStringLiteral("none")));
        // The host survives although the mode is now "none", so going back to manual later does
        // not mean typing it again.
        QCOMPARE(stored("network_proxy_host"), std::optional<QString>(QStringLiteral("proxy")));
    }
};

QTEST_MAIN(TstProxySection)
#include "tst_proxy_section.moc"
