/*
 * Drives the terminal screen by keyboard and checks what follows: commands reaching a test
 * gateway, sheets and dialogs opening, AI mode switching, the screen text being saved. Each test
 * runs on its own harness, and init() lets it start only once the window is active and the
 * terminal view has focus. A test then sends keys to the view or to the focused widget and reads
 * the result from the gateway's request list, the session model or the widget now shown. Effects
 * that need the event loop are polled with qWaitFor; those due at once are checked straight after
 * the key.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app_harness.h"
#include "screens/common/bottom_sheet.h"
#include "screens/common/modal_dialog.h"
#include "screens/common/snack_bar.h"
#include "screens/settings/settings_screen.h"
#include "screens/terminal/shortcut_sheet.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"

namespace {

// The commands the gateway was asked to run, in order.
QStringList commandsSent(const testsupport::TestGatewayServer& gateway) {
    QStringList commands;
    for (const auto& request : gateway.requests()) {
        // Requests to other paths are passed over, so a test can compare the whole list with the
        // commands it expects.
        if (request.path == "/api/v1/command") {
            // A body that is not JSON, or has no "cmd", throws here instead of being dropped from
            // the list.
            const auto body = nlohmann::json::parse(request.body.toStdString());
            commands << QString::fromStdString(body.at("cmd").get<std::string>());
        }
    }
    return commands;
}

} // namespace

class TstTerminalKeys : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first harness exists, so that the app starts with the theme and the
    // test paths in place. Test mode redirects places such as the config and app data folders, but
    // not the documents folder.
    void initTestCase() {
        AppHarness::applyTheme();
        QStandardPaths::setTestModeEnabled(true);
    }

    // A fresh harness gives each test an empty command history and no open sheet. The lambda asks
    // for view() first because it is null until the home screen and its terminal view exist.
    void init() {
        m_harness = std::make_unique<AppHarness>();
        m_harness->start();
        QVERIFY(QTest::qWaitForWindowActive(m_harness->app.get()));
        QVERIFY(QTest::qWaitFor([this] { return view() && view()->hasFocus(); }));
    }
    void cleanup() { m_harness.reset(); }

    // F1 to F12 run the saved shortcut of that place, as a tap on its chip
    // does; a key without a shortcut does nothing.
    void functionKeysRunShortcuts_data() {
        // The key travels as an int and is cast back to Qt::Key in the test. Function key n
        // belongs to index n - 1, so F2 takes shortcuts[1] and F7 takes shortcuts[6]. With seven
        // defaults, F8 is the first key without one; its empty string means that no command may be
        // sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        const auto shortcuts = TerminalProvider::defaultShortcuts();
        // (F1's default, "CP", clears the screen without asking the gateway.)
        QTest::newRow("F2") << int(Qt::Key_F2) << shortcuts[1].value(QStringLiteral("cmd"));
        QTest::newRow("F7") << int(Qt::Key_F7) << shortcuts[6].value(QStringLiteral("cmd"));
        QTest::newRow("F8, no shortcut") << int(Qt::Key_F8) << QString();
    }
    void functionKeysRunShortcuts() {
        QFETCH(int, key);
        QFETCH(QString, expected);
        // The rows count on exactly seven shortcuts: with an eighth, F8 would no longer be the key
        // that does nothing.
        QCOMPARE(model()->shortcuts().size(), 7);
        m_harness->connectSession();
        // Cleared after connecting, so that only what the key causes is counted.
        m_harness->gateway.clearRequests();
        QTest::keyClick(view(), Qt::Key(key));
        if (expected.isEmpty()) {
            // A command that must not come cannot be polled for, so the test allows it a fixed
            // time to show up.
            QTest::qWait(100);
            QCOMPARE(commandsSent(m_harness->gateway), QStringList());
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return !commandsSent(m_harness->gateway).isEmpty(); }));
        // The wait ends at the first command; comparing the full list also catches a wrong or
        // doubled one.
        QCOMPARE(commandsSent(m_harness->gateway), QStringList{expected});
        // The gateway records the request before the reply reaches the screen, so the reply text
        // has a wait of its own.
        QVERIFY(model()->terminalContent().contains(QStringLiteral("OK")) ||
                QTest::qWaitFor([&] { return model()->terminalContent().contains("OK"); }));
        QVERIFY(view()->hasFocus());
    }

    // Keys open the parts of the program; each part closes with Escape.
    void keysOpenTheParts() {
        m_harness->connectSession();
        // sheetContent() stays null until a sheet with the right content type is open, so another
        // sheet would not end this wait. Escape goes to the focused widget because focus has moved
        // into the sheet. Waiting for the view to have focus again matters for the next step,
        // which sends its key there.
        QTest::keyClick(view(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return sheetContent<ShortcutSheet>() != nullptr; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return view()->hasFocus(); }));

        // The history is empty: the notice, as the toolbar button gives it.
        QTest::keyClick(view(), Qt::Key_H, Qt::ControlModifier);
        // No wait here: the notice has to exist by the time keyClick returns.
        QVERIFY(SnackBar::current(screen()));
        QCOMPARE(SnackBar::current(screen())->text(), QStringLiteral("暂无历史记录"));

        // Running a shortcut puts an entry in the history, so the same Ctrl+H now opens a sheet
        // instead of the notice.
        QTest::keyClick(view(), Qt::Key_F2);
        QVERIFY(QTest::qWaitFor([&] { return !model()->commandHistory().isEmpty(); }));
        QTest::keyClick(view(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return BottomSheet::current(screen()) != nullptr; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return view()->hasFocus(); }));

        QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return ModalDialog::current(screen()) != nullptr; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return view()->hasFocus(); }));

        // The mode flips within the key press itself, so it is read without waiting. The second
        // press brings it back to off.
        QVERIFY(!model()->aiMode());
        QTest::keyClick(view(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(model()->aiMode());
        QTest::keyClick(view(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!model()->aiMode());

        // This step comes last because it makes the settings screen the current page in place of
        // the terminal.
        QTest::keyClick(view(), Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(qobject_cast<SettingsScreen*>(m_harness->pages()->currentWidget()));
    }

    // Three of these keys, and the comma one, are also pressed in keysOpenTheParts(); a changed
    // shortcut has to be changed in both tests.
    void tooltipsNameTheirKeys_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("accounts") << "accountButton"
                                  << "账户管理 (Ctrl+Shift+A)";
        QTest::newRow("settings") << "settingsButton"
                                  << "AI 设置 (Ctrl+,)";
        QTest::newRow("history") << "historyButton"
                                 << "历史 (Ctrl+H)";
        QTest::newRow("shortcuts") << "shortcutButton"
                                   << "快捷 (Ctrl+K)";
    }
    void tooltipsNameTheirKeys() {
        QFETCH(QString, button);
        QFETCH(QString, tooltip);
        QWidget* widget = m_harness->find(button);
        QVERIFY(widget);
        QCOMPARE(widget->toolTip(), tooltip);
    }

    // The sheet shows each chip's key, takes the keys itself, and the arrows
    // walk its controls.
    void shortcutSheetByKeyboard() {
        m_harness->connectSession();
        m_harness->gateway.clearRequests();
        QTest::keyClick(view(), Qt::Key_K, Qt::ControlModifier);
        ShortcutSheet* sheet = nullptr;
        // The assignment inside the condition is meant: it keeps the sheet found by the last poll
        // for the steps below.
        QVERIFY(QTest::qWaitFor([&] { return (sheet = sheetContent<ShortcutSheet>()); }));
        // Labels and chips are numbered from zero, so "key:2" is the third chip and reads F3.
        // Seven shortcuts end at "key:6", hence no "key:7".
        auto* key = sheet->findChild<QLabel*>(QStringLiteral("key:2"));
        QVERIFY(key);
        QCOMPARE(key->text(), QStringLiteral("F3"));
        QVERIFY(!sheet->findChild<QLabel*>(QStringLiteral("key:7")));

        auto* first = sheet->findChild<QPushButton*>(QStringLiteral("chip:0"));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chip:1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chip:0"));

        // The key goes to a chip, not to the terminal view, so the sheet has to handle it. F3 must
        // run shortcuts[2] and then close the sheet.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QVERIFY(QTest::qWaitFor([&] { return !commandsSent(m_harness->gateway).isEmpty(); }));
        QCOMPARE(commandsSent(m_harness->gateway),
                 QStringList{model()->shortcuts()[2].value(QStringLiteral("cmd"))});
        QVERIFY(QTest::qWaitFor([&] { return !BottomSheet::current(screen()); }));
    }

    // Ctrl+S offers sablo-YYYYMMDD-HHMM.txt in the documents folder and
    // writes the screen text byte for byte.
    void saveScreenWritesTheText() {
        // The sample mixes both kinds of line ending with Chinese text and an emoji, so a changed
        // line ending or a lossy encoding would show in the byte comparison.
        model()->insertAtCursor(QStringLiteral("> AV PEK\r\nCA1501 [AI 错误] 😀\n> "));
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QFileDialog* dialog = openSaveDialog();
        QVERIFY(dialog);
        const QString suggested =
            TerminalScreenState::defaultSavePath(QDateTime::currentDateTime());
        QVERIFY(QRegularExpression(QStringLiteral("/sablo-\\d{8}-\\d{4}\\.txt$"))
                    .match(suggested)
                    .hasMatch());
        QCOMPARE(QFileInfo(suggested).path(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QCOMPARE(dialog->directory().absolutePath(), QFileInfo(suggested).absolutePath());
        // value(0) yields an empty string when nothing is selected, which fails the comparison
        // instead of reading past the list.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                 QFileInfo(suggested).fileName());

        // The file goes to a temporary folder, which is removed with this object, so the documents
        // folder receives none.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("screen.txt"));
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept(); // as the save button does
        QVERIFY(QTest::qWaitFor([&] {
            return SnackBar::current(screen()) &&
                   SnackBar::current(screen())->text().startsWith(QStringLiteral("已保存到"));
        }));
        QFile file(path);
        // Opened without the Text flag, so line endings are not translated on reading.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), model()->terminalContent().toUtf8());
    }

    void saveScreenReportsFailure() {
        QFileDialog* dialog = openSaveDialog();
        QVERIFY(dialog);
        QTemporaryDir folder;
        // Neither "missing" nor "missing/folder" exists, so the file cannot be created.
        dialog->selectFile(folder.filePath(QStringLiteral("missing/folder/screen.txt")));
        static_cast<QDialog*>(dialog)->accept(); // as the save button does
        QVERIFY(QTest::qWaitFor([&] {
            return SnackBar::current(screen()) &&
                   SnackBar::current(screen())->text().startsWith(QStringLiteral("保存失败："));
        }));
        // A failed save must not leave behind folders made along the way.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("missing"))));
    }

    void saveScreenCancelled() {
        QFileDialog* dialog = openSaveDialog();
        QVERIFY(dialog);
        dialog->reject();
        // Gives a late notice time to appear; cancelling must report neither success nor failure.
        QTest::qWait(50);
        QVERIFY(!SnackBar::current(screen()));
    }

private:
    TerminalProvider* model() const { return m_harness->model(); }
    TerminalScreen* screen() const { return m_harness->app->homeScreen(); }
    TerminalView* view() const { return screen() ? screen()->findChild<TerminalView*>() : nullptr; }
    // Null both when no sheet is open and when the open one holds another type of content, so it
    // can be polled directly.
    template <typename T> T* sheetContent() const {
        BottomSheet* sheet = BottomSheet::current(screen());
        return sheet ? qobject_cast<T*>(sheet->content()) : nullptr;
    }
    // Returns null if no dialog turns up before the wait runs out, which callers check. The key
    // press has to return while the dialog is still open; a dialog run with exec() would hold the
    // test inside keyClick.
    QFileDialog* openSaveDialog() {
        QTest::keyClick(view(), Qt::Key_S, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            dialog =
                screen()->window()->findChild<QFileDialog*>(QStringLiteral("saveScreenDialog"));
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    // Owns the app and the gateway of the running test; the helpers above may be used only between
    // init() and cleanup().
    std::unique_ptr<AppHarness> m_harness;
};

QTEST_MAIN(TstTerminalKeys)
#include "tst_terminal_keys.moc"
