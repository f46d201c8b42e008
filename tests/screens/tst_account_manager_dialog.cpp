/*
 * Tests the account dialog on the real root view: its form, saved list and quick connect, along
 * with what reaches the model, the preferences file and the gateway. A test usually seeds
 * accounts, opens the dialog, finds visible buttons by object name, and compares the dialog state
 * with the saved records and the recorded connect requests. The gateway's delayed replies hold a
 * connect open long enough to look at the dialog in between. The harness must be started before
 * the dialog is opened, and the state can be read only while the dialog exists.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "desk/desk.h"
#include "main/orvex_app.h"
#include "screens/common/modal_dialog.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/account_manager_dialog.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "services/in_memory_credential_store.h"
#include "services/settings_preferences_store.h"
#include "style/theme.h"
#include "support/test_gateway_server.h"
#include "support/work_area_models.h"
#include "workspace/workspace.h"

namespace {

// Empty both when nothing has the focus and when the focused widget has no object name.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// Both replies are sent with HTTP status 200; only the JSON body tells a failed connect from a
// good one.
QByteArray connectReply(bool success) {
    return success ? QByteArray(R"({"success":true,"session_id":"s-1"})")
                   : QByteArray(R"({"success":false,"message":"host unreachable"})");
}

} // namespace

// The root view on a local gateway, with the preferences in a real INI file.
struct AccountHarness {
    // Declared first and so destroyed last: the INI file's folder outlives the app and the store
    // that use it.
    QTemporaryDir dir;
    testsupport::TestGatewayServer gateway;
    std::shared_ptr<SettingsPreferencesStore> prefs;
    std::shared_ptr<InMemoryCredentialStore> credentials =
        std::make_shared<InMemoryCredentialStore>();
    // Declared last and so destroyed first, while the gateway and the stores it works with still
    // exist.
    std::unique_ptr<OrvexApp> app;

    AccountHarness() {
        prefs = std::make_shared<SettingsPreferencesStore>(prefsPath());
        // The default is an immediate success. Tests that need a slow or failing connect call
        // reply again for the same path before they click.
        gateway.reply("POST", "/api/v1/connect", {200, "application/json", connectReply(true)});
    }

    QString prefsPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // Kept apart from the constructor so that a test can put records into the preferences before
    // the app reads them, as damagedRecordsReadAsDefaults does.
    void start() {
        app = std::make_unique<OrvexApp>(testsupport::modelsOn(gateway.baseUrl()), nullptr,
                                         std::make_shared<Desk>(prefs, credentials));
        app->resize(900, 640);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        app->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        // Saved accounts are read from the preferences, so tests must not look at the list before
        // loading has finished.
        QCoro::waitFor(model()->preferencesLoaded());
    }

    TerminalProvider* model() const { return app->workspaces().first()->model(); }
    TerminalScreen* screen() const { return app->homeScreen(); }
};

class TestAccountManagerDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AccountHarness> h;

    // Null once the dialog has closed; tests poll this to see the end of a connect or a close.
    ModalDialog* dialog() const { return ModalDialog::current(h->screen()); }
    AccountManagerDialog* manager() const {
        // Also null when the current dialog holds some other content, so a non-null result means
        // the account dialog itself is open.
        return dialog() ? qobject_cast<AccountManagerDialog*>(dialog()->content()) : nullptr;
    }
    // Dereferences the manager without a check, so call it only while the account dialog is open.
    AccountManagerDialogState* state() const { return manager()->state(); }
    QPushButton* button(const QString& name) const {
        // Buttons of another mode may exist but be hidden. Skipping them makes a null result mean
        // "not offered now", which tests use to assert that a button is absent.
        for (QPushButton* found : manager()->findChildren<QPushButton*>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    void click(const QString& name) {
        QPushButton* target = button(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void open() {
        // With nothing focused beforehand, the focus seen after opening was set by the dialog, and
        // terminalView getting it after closing cannot be a mere return to the earlier widget.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        h->screen()->state()->showConnectDialog();
        QVERIFY(manager());
    }
    // Writes straight into the controllers, so it also works for fields the current mode hides;
    // quick connect tests pass an empty name. Earlier values are overwritten, never merged.
    void fill(const QString& name, const QString& host, const QString& port, const QString& user,
              const QString& password, bool ssl) {
        state()->nameController->setText(name);
        state()->hostController->setText(host);
        state()->portController->setText(port);
        state()->usernameController->setText(user);
        state()->passwordController->setText(password);
        state()->setUseSsl(ssl);
    }
    void save() {
        // The count is taken before the click, because the save may finish at any time after it.
        const qsizetype before = h->model()->savedAccounts().size();
        click(QStringLiteral("saveButton"));
        // Overwriting an account leaves the count as it was (two accounts stay two), so a change
        // in the count cannot be the only sign of success; the form closing counts as well.
        QTRY_VERIFY(!state()->showNewAccountForm || h->model()->savedAccounts().size() != before);
        // The record may appear before the form closes. Waiting for both lets the caller click
        // buttons of the list right away.
        QTRY_VERIFY(!state()->showNewAccountForm);
    }
    // Keeps the stored order, which saveByName relies on to tell an overwrite in place from an
    // appended record. A record without a name gives an empty string.
    QStringList names() const {
        QStringList list;
        for (const auto& record : h->model()->savedAccounts())
            list << QString::fromStdString(record.value("name", std::string()));
        return list;
    }
    // The connect requests the gateway received (the banner request is not one).
    QList<testsupport::RecordedRequest> connects() const {
        // Counting these shows how many sessions the dialog asked for, whatever else the app
        // requests on its own.
        QList<testsupport::RecordedRequest> found;
        for (const auto& request : h->gateway.requests())
            if (request.path == "/api/v1/connect")
                found << request;
        return found;
    }
    void addAccount(const QString& name, const QString& host, qint64 port, const QString& user) {
        // Goes through the model instead of the form and waits until the account is stored, so the
        // row is there when the dialog opens. Accounts get indexes in the order they are added:
        // the first is row 0.
        QCoro::waitFor(h->model()->addAccount(name, host, port, user, QStringLiteral("pw"), false));
    }

private slots:
    void initTestCase() { Theme::apply(*static_cast<QApplication*>(QApplication::instance())); }

    // Each test gets its own folder, gateway and stores, so saved accounts and request counts
    // start from zero.
    void init() {
        h = std::make_unique<AccountHarness>();
        h->start();
    }

    void cleanup() { h.reset(); }

    void opensOnTheFormWithoutAccounts() {
        open();
        QCOMPARE(dialog()->title(), QStringLiteral("账户管理"));
        QCOMPARE(dialog()->panel()->width(), 500);
        // With no accounts the list would have nothing to offer, so the form is expected at once,
        // with the focus in its first field.
        QVERIFY(state()->showNewAccountForm);
        QCOMPARE(focusName(), QStringLiteral("name"));
        QCOMPARE(state()->portController->text(), QStringLiteral("9000"));
        QCOMPARE(state()->nameController->placeholderText(), QStringLiteral("例如：生产环境"));
        QCOMPARE(state()->hostController->placeholderText(), QStringLiteral("IP 地址或域名"));
        QCOMPARE(state()->portController->placeholderText(), QStringLiteral("9000"));
        QVERIFY(state()->portController->inputMethodHints() & Qt::ImhPreferNumbers);
        QStringList labels;
        // The fieldLabel property singles out the captions of fields, and the visibility check
        // drops those of hidden ones. The comparison then pins their order as well as their text;
        // the password is the one without a star.
        for (QLabel* label : manager()->findChildren<QLabel*>())
            if (label->isVisible() && label->property("fieldLabel").toBool())
                labels << label->text();
        QCOMPARE(labels,
                 (QStringList{"账户名称*", "主机*", "端口*", "ORVEX 用户名*", "ORVEX 密码"}));
        QCOMPARE(manager()->findChild<QCheckBox*>(QStringLiteral("ssl"))->text(),
                 QStringLiteral("使用 SSL/TLS"));
        QCOMPARE(button("cancelButton")->text(), QStringLiteral("取消"));
        QCOMPARE(button("closeButton")->text(), QStringLiteral("关闭"));
        QCOMPARE(button("saveButton")->text(), QStringLiteral("保存"));
        // The mode buttons are not offered while the form is open, which is why other tests click
        // cancelButton before quickMode.
        QVERIFY(!button("savedMode"));

        // Leaving the form with no accounts saved must lead to the empty notice in saved mode, not
        // close the dialog.
        click(QStringLiteral("cancelButton"));
        QWidget* notice = manager()->findChild<QWidget*>(QStringLiteral("emptyNotice"));
        QVERIFY(notice->isVisible());
        QStringList texts;
        for (QLabel* label : notice->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        QCOMPARE(texts, (QStringList{"暂无保存的账户", "使用快速连接立即连接"}));
        QCOMPARE(button("newAccountButton")->text(), QStringLiteral("新建账户"));
        QVERIFY(button("savedMode")->property("selected").toBool());
        QVERIFY(!button("quickMode")->property("selected").toBool());
    }

    void passwordIsMaskedAndNeverStoredInClear() {
        open();
        fill(QStringLiteral("生产"), QStringLiteral("10.0.0.8"), QStringLiteral("9100"),
             QStringLiteral("agent"), QString(), true);
        // The password is typed key by key, as a user would, rather than set through fill, which
        // leaves it empty here.
        QTest::keyClicks(state()->passwordController, QStringLiteral("pa55-Word"));
        QCOMPARE(state()->passwordController->echoMode(), QLineEdit::Password);
        // The nine characters of pa55-Word must show as nine bullets (U+2022).
        QCOMPARE(state()->passwordController->displayText(), QString(9, QChar(0x2022)));
        save();
        QCOMPARE(SnackBar::current(h->screen())->text(), QStringLiteral("账户已保存"));
        QCOMPARE(SnackBar::current(h->screen())->background(), QColor::fromRgba(0xFF4CAF50));

        QFile file(h->prefsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // Finding the accounts key shows that the file was really written; without it, the missing
        // password below would prove nothing.
        QVERIFY(stored.contains("orvex_accounts"));
        QVERIFY(!stored.contains("pa55-Word"));
        // The password belongs in the credential store. Either an entry under the account name or
        // a single entry under another key is accepted.
        QVERIFY(h->credentials->contains(QStringLiteral("生产")) || h->credentials->size() == 1);
        // Saving resets the form and neither connects nor selects.
        QCOMPARE(state()->nameController->text(), QString());
        QCOMPARE(state()->passwordController->text(), QString());
        QCOMPARE(state()->portController->text(), QStringLiteral("9000"));
        QVERIFY(!state()->useSsl());
        QVERIFY(!h->model()->currentAccountName());
        QVERIFY(connects().isEmpty());
        // Row 0 offering its connect button shows that the dialog has moved to the list with the
        // new account in it.
        QVERIFY(button("connect:0"));
    }

    // Cancel only hides the form. What edit:1 loaded is still there when the form is opened anew
    // and when quick connect shows the same fields.
    void cancelKeepsTheFields() {
        addAccount(QStringLiteral("A"), QStringLiteral("host-a"), 9001, QStringLiteral("ua"));
        addAccount(QStringLiteral("B"), QStringLiteral("host-b"), 9002, QStringLiteral("ub"));
        open();
        QVERIFY(!state()->showNewAccountForm);
        // With accounts present the dialog opens on the list and the focus goes to the mode button
        // instead of the name field.
        QCOMPARE(focusName(), QStringLiteral("savedMode"));
        click(QStringLiteral("edit:1"));
        QCOMPARE(state()->nameController->text(), QStringLiteral("B"));
        QCOMPARE(state()->portController->text(), QStringLiteral("9002"));
        click(QStringLiteral("cancelButton"));
        click(QStringLiteral("newAccountButton"));
        QCOMPARE(state()->nameController->text(), QStringLiteral("B"));
        QCOMPARE(state()->hostController->text(), QStringLiteral("host-b"));
        QCOMPARE(state()->usernameController->text(), QStringLiteral("ub"));
        click(QStringLiteral("cancelButton"));
        click(QStringLiteral("quickMode"));
        // Both modes share one host controller, so B's host carries over, while the name field is
        // hidden because quick connect saves nothing.
        QVERIFY(state()->hostController->isVisible());
        QVERIFY(!state()->nameController->isVisible());
        QCOMPARE(state()->hostController->text(), QStringLiteral("host-b"));
        QCOMPARE(button("closeButton")->text(), QStringLiteral("关闭"));
        QCOMPARE(button("connectNowButton")->text(), QStringLiteral("立即连接"));
        QVERIFY(button("quickMode")->property("selected").toBool());
    }

    void saveByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("names");
        // Records are matched by name alone. Saving A as A2 finds no match and appends, giving A,
        // B, A2; saving it as A replaces row 0 and keeps two records.
        QTest::newRow("renamed: the old record stays") << "A2" << QStringList{"A", "B", "A2"};
        QTest::newRow("same name: overwritten in place") << "A" << QStringList{"A", "B"};
    }

    void saveByName() {
        QFETCH(QString, name);
        QFETCH(QStringList, names);
        addAccount(QStringLiteral("A"), QStringLiteral("host-a"), 9001, QStringLiteral("ua"));
        addAccount(QStringLiteral("B"), QStringLiteral("host-b"), 9002, QStringLiteral("ub"));
        open();
        click(QStringLiteral("edit:0"));
        state()->nameController->setText(name);
        state()->hostController->setText(QStringLiteral("host-new"));
        save();
        QCOMPARE(this->names(), names);
        // Looks up the record just written: index 2 for A2, index 0 for A.
        const auto record = h->model()->savedAccounts().at(names.indexOf(name));
        QCOMPARE(QString::fromStdString(record["host"].get<std::string>()),
                 QStringLiteral("host-new"));
        // The port was not touched in the form, so 9001 shows that editing loaded the old record
        // and saved it along with the new host.
        QCOMPARE(record["port"].get<qint64>(), 9001);
        // The last row must have its button: connect:2 after the rename, connect:1 after the
        // overwrite.
        QVERIFY(button(QStringLiteral("connect:%1").arg(names.size() - 1)));
    }

    void portParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("port");
        QTest::newRow("letters") << "abc" << qint64(9000);
        QTest::newRow("empty") << "" << qint64(9000);
        // The whole text must be a number: 90a falls back to 9000 instead of being read as 90.
        QTest::newRow("digits and letters") << "90a" << qint64(9000);
        QTest::newRow("number") << "9123" << qint64(9123);
        // Only unreadable text is replaced. A number beyond the valid port range goes through to
        // the record and the request as typed.
        QTest::newRow("out of range is kept") << "70000" << qint64(70000);
    }

    void portParsing() {
        QFETCH(QString, text);
        QFETCH(qint64, port);
        // parsePort is static, so the rule is checked alone first, then through saving and through
        // quick connect.
        QCOMPARE(AccountManagerDialogState::parsePort(text), port);

        open();
        fill(QStringLiteral("P"), QStringLiteral("h"), text, QStringLiteral("u"), QString(), false);
        save();
        QCOMPARE(h->model()->savedAccounts().first()["port"].get<qint64>(), port);

        // Saving leaves the dialog open on the list, so the same opening can go on to quick
        // connect.
        click(QStringLiteral("quickMode"));
        fill(QString(), QStringLiteral("10.1.1.1"), text, QStringLiteral("u"), QString(), false);
        click(QStringLiteral("connectNowButton"));
        QTRY_COMPARE(connects().size(), 1);
        // The comma after the number makes the match exact: without it, a search for 9000 would
        // also accept 90000.
        QVERIFY(
            connects().first().body.contains(QStringLiteral("\"port\":%1,").arg(port).toUtf8()));
        QTRY_VERIFY(!dialog());
    }

    void requiredFields_data() {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("notice");
        // The quick rows leave the name empty on purpose: this mode needs only host and user, as
        // its notice says.
        QTest::newRow("quick, no user") << true << ""
                                        << "h"
                                        << ""
                                        << "请输入主机和用户名";
        QTest::newRow("quick, no host") << true << ""
                                        << ""
                                        << "u"
                                        << "请输入主机和用户名";
        QTest::newRow("save, no name") << false << ""
                                       << "h"
                                       << "u"
                                       << "请填写所有必填项";
        QTest::newRow("save, no host") << false << "n"
                                       << ""
                                       << "u"
                                       << "请填写所有必填项";
        QTest::newRow("save, no user") << false << "n"
                                       << "h"
                                       << ""
                                       << "请填写所有必填项";
    }

    void requiredFields() {
        QFETCH(bool, quick);
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, notice);
        open();
        if (quick) {
            // The dialog opens on the form, where quickMode is not offered, so the form has to be
            // left first.
            click(QStringLiteral("cancelButton"));
            click(QStringLiteral("quickMode"));
        }
        fill(name, host, QStringLiteral("9000"), user, QString(), false);
        // The field check answers within the click, so the notice can be read right after it
        // without waiting.
        click(quick ? QStringLiteral("connectNowButton") : QStringLiteral("saveButton"));
        SnackBar* shown = SnackBar::current(h->screen());
        QVERIFY(shown);
        QCOMPARE(shown->text(), notice);
        QCOMPARE(shown->duration(), std::chrono::milliseconds(4000));
        // The notice lies above the dialog.
        const QObjectList children = h->app->window()->children();
        // Sibling widgets are stacked in the order of the parent's child list, so a later index
        // means drawn on top.
        QVERIFY(children.indexOf(shown) > children.indexOf(dialog()));
        // Gives a wrongly started connect or a delayed close time to show before the checks that
        // nothing happened.
        QTest::qWait(50);
        QVERIFY(dialog());
        QCOMPARE(state()->hostController->text(), host);
        QCOMPARE(state()->usernameController->text(), user);
        QVERIFY(connects().isEmpty());
        QVERIFY(h->model()->savedAccounts().isEmpty());
    }

    // The password is the one optional field: with it empty, the save still goes through and no
    // notice blocks it.
    void emptyPasswordSaves() {
        open();
        fill(QStringLiteral("n"), QStringLiteral("h"), QStringLiteral("9000"), QStringLiteral("u"),
             QString(), false);
        save();
        QCOMPARE(names(), QStringList{QStringLiteral("n")});
    }

    void unreachableHostKeepsTheDialogUntilTheAttemptEnds() {
        h->gateway.reply(
            "POST", "/api/v1/connect",
            {200, "application/json", connectReply(false), std::chrono::milliseconds(400)});
        open();
        click(QStringLiteral("cancelButton"));
        click(QStringLiteral("quickMode"));
        fill(QString(), QStringLiteral("10.9.9.9"), QStringLiteral("9000"), QStringLiteral("u"),
             QStringLiteral("pw"), false);
        click(QStringLiteral("connectNowButton"));
        QTRY_COMPARE(connects().size(), 1);
        QVERIFY(dialog());
        QVERIFY(!h->model()->terminalContent().contains(QStringLiteral("ERROR: ")));
        // A failed attempt closes the dialog too; the error is shown in the terminal, exactly
        // once.
        QTRY_VERIFY(!dialog());
        QCOMPARE(h->model()->terminalContent().count(QStringLiteral("ERROR: ")), 1);
        QVERIFY(!h->model()->isConnected());
        // Quick connect must not leave an account behind, even when the attempt fails.
        QVERIFY(h->model()->savedAccounts().isEmpty());
        QTRY_COMPARE(focusName(), QStringLiteral("terminalView"));
    }

    void connectsASavedAccount() {
        addAccount(QStringLiteral("A"), QStringLiteral("host-a"), 9001, QStringLiteral("ua"));
        addAccount(QStringLiteral("B"), QStringLiteral("host-b"), 9002, QStringLiteral("ub"));
        h->gateway.reply(
            "POST", "/api/v1/connect",
            {200, "application/json", connectReply(true), std::chrono::milliseconds(300)});
        open();
        // No account is current before the click, so the mark seen afterwards comes from the click
        // itself.
        QVERIFY(!manager()
                     ->findChild<QWidget*>(QStringLiteral("account:1"))
                     ->property("current")
                     .toBool());
        click(QStringLiteral("connect:1"));
        // Choosing an account takes effect at once, before the gateway replies: name, host and the
        // row's mark have already changed here, while the dialog stays until the reply.
        QCOMPARE(h->model()->currentAccountName(), std::optional<QString>(QStringLiteral("B")));
        QCOMPARE(h->model()->host(), QStringLiteral("host-b"));
        QVERIFY(manager()
                    ->findChild<QWidget*>(QStringLiteral("account:1"))
                    ->property("current")
                    .toBool());
        QTRY_COMPARE(connects().size(), 1);
        QVERIFY(dialog());
        // The body must carry B's own values, which rules out a connect with A's or default
        // settings.
        const QByteArray body = connects().first().body;
        QVERIFY(body.contains("\"host\":\"host-b\""));
        QVERIFY(body.contains("\"port\":9002"));
        QVERIFY(body.contains("\"username\":\"ub\""));
        QTRY_VERIFY(!dialog());
        QVERIFY(h->model()->isConnected());
        QTRY_COMPARE(focusName(), QStringLiteral("terminalView"));
    }

    // Each click would open one more gateway session: while a connect runs,
    // every connect action is off.
    void connectActionsAreOffWhileAConnectRuns_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved account") << true;
        QTest::newRow("quick connect") << false;
    }

    void connectActionsAreOffWhileAConnectRuns() {
        QFETCH(bool, saved);
        addAccount(QStringLiteral("A"), QStringLiteral("host-a"), 9001, QStringLiteral("ua"));
        addAccount(QStringLiteral("B"), QStringLiteral("host-b"), 9002, QStringLiteral("ub"));
        h->gateway.reply(
            "POST", "/api/v1/connect",
            {200, "application/json", connectReply(true), std::chrono::milliseconds(500)});
        open();
        const QString action =
            saved ? QStringLiteral("connect:0") : QStringLiteral("connectNowButton");
        if (!saved) {
            click(QStringLiteral("quickMode"));
            fill(QString(), QStringLiteral("h"), QStringLiteral("9000"), QStringLiteral("u"),
                 QStringLiteral("pw"), false);
        }
        click(action);
        // The state changes within the click, with no gap in which a second click could start
        // another connect.
        QVERIFY(h->model()->isConnecting());
        QVERIFY(!button(action)->isEnabled());
        // The lock covers the other rows too, not just the one that was clicked.
        if (saved)
            QVERIFY(!button(QStringLiteral("connect:1"))->isEnabled());
        // The pointer and, for quick connect, Return in the host field both try to start a second
        // connect; one recorded request at the end shows that neither did.
        QTest::mouseClick(button(action), Qt::LeftButton);
        if (!saved)
            QTest::keyClick(state()->hostController, Qt::Key_Return);
        QTRY_VERIFY(!dialog());
        QCOMPARE(connects().size(), 1);
        QVERIFY(h->model()->isConnected());
    }

    void deletesAtOnce() {
        addAccount(QStringLiteral("A"), QStringLiteral("host-a"), 9001, QStringLiteral("ua"));
        addAccount(QStringLiteral("B"), QStringLiteral("host-b"), 9002, QStringLiteral("ub"));
        // Makes A current, so deleting row 0 also tests that the model forgets the current
        // account.
        h->model()->switchToAccount(QStringLiteral("A"));
        open();
        QVERIFY(manager()
                    ->findChild<QWidget*>(QStringLiteral("account:0"))
                    ->property("current")
                    .toBool());
        button(QStringLiteral("delete:0"))->setFocus();
        // Deletes from the keyboard. The list is compared right afterwards, so there is neither a
        // confirmation nor a wait.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(names(), QStringList{QStringLiteral("B")});
        QVERIFY(!h->model()->currentAccountName());
        // Rows are renumbered: account:0 is now B, which must not inherit the mark of the deleted
        // A.
        QVERIFY(!manager()
                     ->findChild<QWidget*>(QStringLiteral("account:0"))
                     ->property("current")
                     .toBool());
        // The focus moves to the row that took the deleted one's place, so a second Return deletes
        // B without any new navigation.
        QTRY_COMPARE(focusName(), QStringLiteral("delete:0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(h->model()->savedAccounts().isEmpty());
        QVERIFY(manager()->findChild<QWidget*>(QStringLiteral("emptyNotice"))->isVisible());
        // With the last row gone there is no delete button left, yet the focus must stay inside
        // the dialog for the keyboard to keep working.
        QVERIFY(QApplication::focusWidget() && dialog()->isAncestorOf(QApplication::focusWidget()));
    }

    void damagedRecordsReadAsDefaults() {
        // The harness from init has already loaded its preferences, so a new one is built and
        // filled before its start.
        h.reset();
        h = std::make_unique<AccountHarness>();
        QCoro::waitFor(h->prefs->setString(
            QStringLiteral("orvex_accounts"),
            QStringLiteral(R"([{"name":"bad","host":5,"port":"9100","ssl":"yes","username":null},)"
                           R"({"name":"partial"},{"port":9200}])")));
        h->start();
        // Damaged records are kept, not dropped; each one still gets a row.
        QCOMPARE(h->model()->savedAccounts().size(), 3);
        open();
        QVERIFY(button("connect:2"));
        click(QStringLiteral("edit:0"));
        QCOMPARE(state()->nameController->text(), QStringLiteral("bad"));
        // Values of the wrong type are not converted: host 5 reads as localhost, port "9100" as
        // 9000, ssl "yes" as off and a null user as empty.
        QCOMPARE(state()->hostController->text(), QStringLiteral("localhost"));
        QCOMPARE(state()->portController->text(), QStringLiteral("9000"));
        QCOMPARE(state()->usernameController->text(), QString());
        QCOMPARE(state()->passwordController->text(), QString());
        QVERIFY(!state()->useSsl());
        // The user name is required, so it must be filled in before the save is accepted. The name
        // bad is unchanged, so the record is overwritten at index 0.
        state()->usernameController->setText(QStringLiteral("fixed"));
        save();
        const auto fixed = h->model()->savedAccounts().first();
        QCOMPARE(fixed["port"].get<qint64>(), 9000);
        QCOMPARE(fixed["ssl"].get<bool>(), false);
        QCOMPARE(QString::fromStdString(fixed["username"].get<std::string>()),
                 QStringLiteral("fixed"));

        // Row 1 has only a name, so the request must be sent with the same default host and port.
        click(QStringLiteral("connect:1"));
        QTRY_COMPARE(connects().size(), 1);
        QVERIFY(connects().first().body.contains("\"host\":\"localhost\""));
        QVERIFY(connects().first().body.contains("\"port\":9000"));
        QTRY_VERIFY(!dialog());
    }

    void closesLikeCloseAndReturnsFocus_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("关闭") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("tap outside") << 2;
    }

    void closesLikeCloseAndReturnsFocus() {
        QFETCH(int, how);
        open();
        // Typed text gives the closing something to lose: it must be neither saved nor found again
        // at the next opening, unlike after Cancel, which keeps it within one opening.
        QTest::keyClicks(state()->nameController, QStringLiteral("typed"));
        if (how == 0)
            click(QStringLiteral("closeButton"));
        else if (how == 1)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!dialog());
        QVERIFY(h->model()->savedAccounts().isEmpty());
        QTRY_COMPARE(focusName(), QStringLiteral("terminalView"));
        // The next opening starts afresh.
        open();
        QCOMPARE(state()->nameController->text(), QString());
    }

    void screenshot() {
        const QString dir = qEnvironmentVariable("SABLO_SCREENSHOT_DIR");
        // Without a target folder the test is skipped, so ordinary runs write no images.
        if (dir.isEmpty())
            QSKIP("SABLO_SCREENSHOT_DIR not set");
        addAccount(QStringLiteral("生产环境"), QStringLiteral("10.0.0.8"), 9000,
                   QStringLiteral("agent"));
        addAccount(QStringLiteral("测试环境"), QStringLiteral("test.example"), 9001,
                   QStringLiteral("qa"));
        h->model()->switchToAccount(QStringLiteral("生产环境"));
        open();
        // Lets the opening finish before the window is grabbed.
        QTest::qWait(300);
        // The folder must exist already, since saving does not create it and a failed save fails
        // the test.
        QVERIFY(h->app->grab().save(dir + QStringLiteral("/account-manager.png")));
        click(QStringLiteral("edit:1"));
        QTest::qWait(50);
        QVERIFY(h->app->grab().save(dir + QStringLiteral("/account-manager-form.png")));
    }
};

// Supplies main with a QApplication and runs the slots. The moc file is included afterwards
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAccountManagerDialog)
#include "tst_account_manager_dialog.moc"
