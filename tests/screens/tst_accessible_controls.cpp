/*
 * Drives screens of the running app through Qt's accessibility interfaces and fails when a shown
 * control has no name or offers no action to press it. Each test opens its screen by pressing
 * controls by their accessible names, collects problems with unreachableControls and expects an
 * empty list. Presses land later, so a test waits with QTRY for the visible result before it looks
 * again. A fresh harness with its own gateway and stores backs each test, so no history or account
 * carries over.
 */
#include <QAccessible>
#include <QTest>

#include "screens/app_harness.h"
#include "screens/common/bottom_sheet.h"
#include "screens/common/modal_dialog.h"
#include "screens/settings/settings_screen.h"
#include "screens/terminal/terminal_view_accessible.h"

namespace {

// Only these roles are checked. Labels, plain containers and widgets with another role pass
// through unreachableControls without a report.
bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
        return true;
    default:
        return false;
    }
}

// Every control shown under `root` that a reader could not name or press.
QStringList unreachableControls(QWidget* root) {
    QStringList problems;
    // findChildren leaves out the widget it is called on, so the root is added by hand to be
    // checked too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        // Widgets on closed or covered pages may exist without being shown; a reader meets only
        // the visible ones.
        if (!widget->isVisible())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || !isControl(iface->role()))
            continue;
        const QString what = QStringLiteral("%1 (%2)").arg(
            widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
        // A missing name does not end the check, so one control can add two lines: no name and no
        // press action.
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << what + QStringLiteral(": no name");
        // A disabled button offers no action until it can act.
        if (iface->role() == QAccessible::EditableText || iface->role() == QAccessible::ComboBox ||
            iface->state().disabled)
            continue;
        QAccessibleActionInterface* actions = iface->actionInterface();
        // A control without an action interface gives an empty list here and is reported below,
        // just like one with unsuitable actions.
        const QStringList names = actions ? actions->actionNames() : QStringList();
        // Either action will do, since checkable controls may offer toggle instead of press.
        if (!names.contains(QAccessibleActionInterface::pressAction()) &&
            !names.contains(QAccessibleActionInterface::toggleAction()))
            problems << what + QStringLiteral(": no press action");
    }
    return problems;
}

// The shown control named `name` under `root`.
QAccessibleInterface* named(QWidget* root, const QString& name) {
    // The match is exact and untrimmed, and the first hit in child order wins. Null means nothing
    // visible has that name, which lets callers poll it with QTRY_VERIFY.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (widget->isVisible() && iface && iface->text(QAccessible::Name) == name)
            return iface;
    }
    return nullptr;
}

// Presses the control named `name` under `root` as a reader does (the click
// follows a moment later, as the button shows it pressed).
bool press(QWidget* root, const QString& name) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || iface->text(QAccessible::Name) != name || !iface->actionInterface())
            continue;
        // The result says that a control was found and the action sent, not that its effect has
        // happened. Callers wait for the effect themselves.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

} // namespace

class TestAccessibleControls : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    QWidget* home() const { return h->app->homePage(); }

private slots:
    // Runs once, before the first harness is built, so the views are created with both already in
    // place.
    void initTestCase() {
        AppHarness::applyTheme();
        TerminalViewAccessible::install();
    }
    void init() {
        h = std::make_unique<AppHarness>();
        h->start();
        // The preferences load asynchronously; without this wait a test could start on a model
        // that is still filling.
        QCoro::waitFor(h->model()->preferencesLoaded());
    }
    void cleanup() { h.reset(); }

    void mainScreen() {
        // First pass while disconnected: disabled buttons need a name but no action. The second
        // pass below checks them once they are enabled.
        QStringList problems = unreachableControls(h->app.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // Connected, with a command typed, every button can act.
        h->connectSession();
        h->model()->insertAtCursor(QStringLiteral("IG"));
        problems = unreachableControls(h->app.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QVERIFY(press(h->app.get(), QStringLiteral("发送")));
        // The typed text arriving in the history proves that the press really sent the command.
        QTRY_COMPARE(h->model()->commandHistory(), QStringList{QStringLiteral("IG")});
    }

    void shortcutSheet() {
        QVERIFY(press(home(), QStringLiteral("快捷")));
        QTRY_VERIFY(BottomSheet::current(home()));
        BottomSheet* sheet = BottomSheet::current(home());
        QVERIFY(sheet->content()->isVisible());
        QStringList problems = unreachableControls(sheet);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        // In edit mode every chip gets its delete button.
        QVERIFY(press(sheet, QStringLiteral("编辑")));
        // The button's new name is the sign that edit mode has begun; checking earlier would
        // inspect the old chips.
        QTRY_VERIFY(named(sheet, QStringLiteral("完成")));
        problems = unreachableControls(sheet);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void historySheet() {
        h->connectSession();
        h->model()->insertAtCursor(QStringLiteral("AV PEKSHA"));
        QVERIFY(press(home(), QStringLiteral("发送")));
        // The sheet is opened only after the command is recorded, so there is an entry to show and
        // later to clear.
        QTRY_VERIFY(!h->model()->commandHistory().isEmpty());
        QVERIFY(press(home(), QStringLiteral("历史")));
        QTRY_VERIFY(BottomSheet::current(home()));
        const QStringList problems = unreachableControls(BottomSheet::current(home()));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QVERIFY(press(BottomSheet::current(home()), QStringLiteral("清空")));
        QTRY_VERIFY(h->model()->commandHistory().isEmpty());
    }

    void accountManager() {
        QVERIFY(press(home(), QStringLiteral("账户管理")));
        QTRY_VERIFY(ModalDialog::current(home()));
        ModalDialog* dialog = ModalDialog::current(home());
        QTRY_VERIFY(dialog->isVisible());
        QStringList problems = unreachableControls(dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        // With no saved account it opens on the new-account form.
        // Each press rebuilds the buttons once its click lands; the next waits for that.
        const std::pair<const char*, const char*> steps[] = {
            {"取消", "快速连接"}, {"快速连接", "立即连接"}, {"已存账户", "新建账户"}};
        // Pressing 取消 leaves the form, which makes 快速连接 appear; pressing that brings 立即连接;
        // pressing 已存账户 brings 新建账户. The controls are checked again after each step.
        for (const auto& [pressed, shown] : steps) {
            QVERIFY2(press(dialog, QString::fromUtf8(pressed)), pressed);
            QTRY_VERIFY2(named(dialog, QString::fromUtf8(shown)), shown);
            problems = unreachableControls(dialog);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        }
        // The retry stops at the first successful press, so the button is pressed just once.
        QTRY_VERIFY(press(dialog, QStringLiteral("关闭")));
        QTRY_VERIFY(!ModalDialog::current(home()));
    }

    void settingsPage() {
        QVERIFY(press(home(), QStringLiteral("AI 设置")));
        QTRY_VERIFY(h->app->findChild<SettingsScreen*>());
        SettingsScreen* page = h->app->findChild<SettingsScreen*>();
        QTRY_VERIFY(page->isVisible());
        const QStringList problems = unreachableControls(page);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QVERIFY(press(page, QStringLiteral("返回")));
        QTRY_VERIFY(!page->isVisible() || !h->app->findChild<SettingsScreen*>());
    }
};

QTEST_MAIN(TestAccessibleControls)
#include "tst_accessible_controls.moc"
