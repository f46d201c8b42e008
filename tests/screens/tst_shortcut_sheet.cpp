/*
 * Drives the shortcut sheet over the terminal with mouse and keyboard: running a command by its
 * chip, deleting, adding and editing entries, and restoring the defaults. Each test starts from a
 * new AppHarness with its preferences loaded; open() or openEditing() brings up the sheet, and
 * helpers look up its widgets by object name on each call. A change made in the sheet or in its
 * edit dialog goes into the model's shortcut list, which the tests compare with the chips shown.
 * Closing the sheet has to give the keyboard back to the terminal.
 */
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "screens/app_harness.h"
#include "screens/common/bottom_sheet.h"
#include "screens/common/modal_dialog.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/shortcut_edit_dialog.h"
#include "screens/terminal/shortcut_sheet.h"
#include "screens/terminal/shortcut_sheet_state.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"

using Shortcuts = QList<TerminalProvider::Shortcut>;

namespace {

// Builds a record with both keys set, as the edit dialog saves it, so that it can be compared
// directly with an entry of the model's list.
TerminalProvider::Shortcut shortcut(const QString& label, const QString& cmd) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("cmd"), cmd}};
}

// An empty result stands for no focus at all as well as for a focused widget without an object
// name.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

} // namespace

class TestShortcutSheet : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    TerminalScreen* screen() const { return h->app->homeScreen(); }
    BottomSheet* sheet() const { return BottomSheet::current(screen()); }
    ShortcutSheet* content() const {
        return sheet() ? qobject_cast<ShortcutSheet*>(sheet()->content()) : nullptr;
    }
    // Returns null when no shortcut sheet is open, when no child has this name, or when the child
    // is not a T. Name another type when the test needs more than QAbstractButton offers or the
    // child is not a button.
    template <typename T = QAbstractButton> T* inSheet(const QString& name) const {
        return content() ? content()->findChild<T*>(name) : nullptr;
    }
    // Reads chip:0, chip:1 and so on until a name is missing, so the numbering has to run without
    // gaps: with just chip:0 and chip:2, a single text would come back. Without a sheet the list
    // is empty.
    QStringList chipTexts() const {
        QStringList texts;
        for (int i = 0;; ++i) {
            auto* chip = inSheet<QPushButton>(QStringLiteral("chip:%1").arg(i));
            if (!chip)
                return texts;
            texts << chip->text();
        }
    }

    void open() {
        // With the focus cleared beforehand, finding it on terminalView after the sheet has closed
        // shows that closing put it there and that it is no leftover.
        QWidget* focus = QApplication::focusWidget();
        if (focus)
            focus->clearFocus();
        screen()->state()->showShortcutDialog();
        QVERIFY(sheet());
        QVERIFY(content());
    }

    void openEditing() {
        open();
        QTest::mouseClick(inSheet(QStringLiteral("editButton")), Qt::LeftButton);
        QVERIFY(content()->state()->isEditing());
    }

    ShortcutEditDialog* editDialog() const {
        ModalDialog* dialog = ModalDialog::current(screen());
        return dialog ? qobject_cast<ShortcutEditDialog*>(dialog->content()) : nullptr;
    }

    void verifyFocusBackOnTerminal() {
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(focusName(), QStringLiteral("terminalView"));
    }

private slots:
    void initTestCase() { AppHarness::applyTheme(); }

    void init() {
        h = std::make_unique<AppHarness>();
        h->start();
        // The shortcut list comes from the preferences, so a test may not look at it before they
        // are loaded.
        QCoro::waitFor(h->model()->preferencesLoaded());
        // Without an active window QApplication::focusWidget() stays null and the focus checks
        // would see an empty name.
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
    }

    void cleanup() { h.reset(); }

    void tapRunsTheCommand_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("not connected") << false;
    }

    void tapRunsTheCommand() {
        QFETCH(bool, connected);
        if (connected)
            h->connectSession();
        const QString before = h->model()->terminalContent();
        // Requests from starting and connecting are dropped here, so that the count of 1 below
        // stands for the chip's command alone.
        h->gateway.clearRequests();
        open();
        QCOMPARE(chipTexts().size(), 7);
        QCOMPARE(inSheet(QStringLiteral("editButton"))->text(), QStringLiteral("编辑"));
        QCOMPARE(inSheet(QStringLiteral("addButton"))->toolTip(), QStringLiteral("新增"));
        QVERIFY(QFontInfo(inSheet<QPushButton>(QStringLiteral("chip:1"))->font())
                    .family()
                    .startsWith(QStringLiteral("JetBrains")));
        QCOMPARE(inSheet<QPushButton>(QStringLiteral("chip:1"))->font().pixelSize(), 12);

        QTest::mouseClick(inSheet(QStringLiteral("chip:1")), Qt::LeftButton); // "IG (忽略)"
        verifyFocusBackOnTerminal();

        if (connected) {
            QTRY_COMPARE(h->gateway.requestCount(), 1);
            QCOMPARE(h->gateway.lastRequest().path, QByteArray("/api/v1/command"));
            // The chip shows "IG (忽略)", but it is the record's cmd value that is sent, echoed and
            // put in the history.
            QVERIFY(h->gateway.lastRequest().body.contains("\"cmd\":\"IG\""));
            QTRY_VERIFY(h->model()->terminalContent().contains(QStringLiteral("> IG\n")));
            QCOMPARE(h->model()->commandHistory(), QStringList{QStringLiteral("IG")});
        } else {
            // Nothing else: no request, no line, no history, nothing at the prompt.
            QTest::qWait(50);
            QCOMPARE(h->gateway.requestCount(), 0);
            QCOMPARE(h->model()->terminalContent(), before);
            QVERIFY(h->model()->commandHistory().isEmpty());
        }
    }

    void keyboardRunsAChipAndTypingGoesOn() {
        h->connectSession();
        open();
        // Tab from the header reaches the first chip; Enter presses it.
        QCOMPARE(focusName(), QStringLiteral("editButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("addButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("chip:0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("chip:1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        verifyFocusBackOnTerminal();
        QTRY_VERIFY(h->model()->terminalContent().contains(QStringLiteral("> IG\n")));

        // The new prompt is awaited first, so that DA is typed behind it and not while the command
        // is still being answered.
        QTRY_VERIFY(h->model()->terminalContent().endsWith(QStringLiteral("> ")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("DA"));
        QTRY_VERIFY(h->model()->terminalContent().endsWith(QStringLiteral("> DA")));
    }

    void escapeAndTapOutsideClose_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("tap outside") << false;
    }

    void escapeAndTapOutsideClose() {
        QFETCH(bool, escape);
        open();
        BottomSheet* open = sheet();
        // The panel has arrived when its bottom equals height() - 1, since QRect::bottom() is the
        // last row inside: a sheet 600 high ends at row 599. Before that, the tap outside would be
        // aimed at a panel still on its way.
        QTRY_COMPARE(open->panel()->geometry().bottom(), open->height() - 1);
        if (escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(open->width() / 2, 5));
        verifyFocusBackOnTerminal();
        QCOMPARE(h->model()->shortcuts().size(), 7);
    }

    void editModeDeletesAtOnce() {
        openEditing();
        QCOMPARE(inSheet(QStringLiteral("editButton"))->text(), QStringLiteral("完成"));
        QVERIFY(inSheet(QStringLiteral("restoreButton")));
        // Deleting renumbers the chips: with the first of seven gone, the former chip:1, "IG
        // (忽略)", becomes chip:0.
        QTest::mouseClick(inSheet<QToolButton>(QStringLiteral("close:0")), Qt::LeftButton);
        QCOMPARE(h->model()->shortcuts().size(), 6);
        QCOMPARE(chipTexts().first(), QStringLiteral("IG (忽略)"));
        // The keyboard stays in the sheet, on the next chip's close icon.
        QTRY_COMPARE(focusName(), QStringLiteral("close:0"));

        // close:0 is looked up again for each click because the next chip takes over that number.
        // The loop ends only if the clicks really remove entries; six are left at this point.
        while (!h->model()->shortcuts().isEmpty())
            QTest::mouseClick(inSheet<QToolButton>(QStringLiteral("close:0")), Qt::LeftButton);
        QVERIFY(inSheet<QWidget>(QStringLiteral("emptyNotice")));
        QVERIFY(chipTexts().isEmpty());
        QCOMPARE(inSheet(QStringLiteral("editButton"))->text(), QStringLiteral("完成"));

        // Closing also ends edit mode: the sheet comes back with the label for starting an edit.
        // With an empty list, restoreButton is available outside edit mode too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        open();
        QCOMPARE(inSheet(QStringLiteral("editButton"))->text(), QStringLiteral("编辑"));
        QVERIFY(!content()->state()->isEditing());
        QVERIFY(inSheet<QWidget>(QStringLiteral("emptyNotice")));

        QTest::mouseClick(inSheet(QStringLiteral("restoreButton")), Qt::LeftButton);
        QCOMPARE(h->model()->shortcuts(), TerminalProvider::defaultShortcuts());
        QCOMPARE(chipTexts().size(), 7);
    }

    void restoreDefaultsInEditMode() {
        openEditing();
        QTest::mouseClick(inSheet<QToolButton>(QStringLiteral("close:3")), Qt::LeftButton);
        // One entry removed and one added makes seven again, the same count as the defaults, so it
        // is the comparison of the lists that proves the restore.
        QCoro::waitFor(h->model()->addShortcut(QStringLiteral("X"), QStringLiteral("XX")));
        QCOMPARE(chipTexts().last(), QStringLiteral("X"));
        QTest::mouseClick(inSheet(QStringLiteral("restoreButton")), Qt::LeftButton);
        QCOMPARE(h->model()->shortcuts(), TerminalProvider::defaultShortcuts());
        QCOMPARE(chipTexts().size(), 7);
        QVERIFY(content()->state()->isEditing());
    }

    // The last column tells whether the dialog accepts the input. An empty name or command is
    // refused, while a single blank passes as a name, so the name is not trimmed before the check.
    void addAndEditThroughTheDialog_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<bool>("saved");

        QTest::newRow("add") << false << "RT (提取)"
                             << "RT" << true;
        QTest::newRow("add, empty name") << false << ""
                                         << "RT" << false;
        QTest::newRow("add, empty command") << false << "RT"
                                            << "" << false;
        QTest::newRow("add, one blank as name") << false << " "
                                                << "RT" << true;
        QTest::newRow("edit") << true << "PN (下一页)"
                              << "PN1" << true;
        QTest::newRow("edit, empty command") << true << "PN"
                                             << "" << false;
    }

    void addAndEditThroughTheDialog() {
        QFETCH(bool, editing);
        QFETCH(QString, label);
        QFETCH(QString, cmd);
        QFETCH(bool, saved);
        // This copy serves both outcomes: unchanged it is the expected list after a refused save,
        // and with one entry replaced or appended it is the expected list after an accepted one.
        const Shortcuts before = h->model()->shortcuts();
        const qsizetype index = 4; // "PN (下页)"

        // In edit mode a click on a chip opens the dialog for that entry instead of running its
        // command.
        if (editing) {
            openEditing();
            QTest::mouseClick(inSheet(QStringLiteral("chip:%1").arg(index)), Qt::LeftButton);
        } else {
            open();
            QTest::mouseClick(inSheet(QStringLiteral("addButton")), Qt::LeftButton);
        }
        ShortcutEditDialog* form = editDialog();
        QVERIFY(form);
        QCOMPARE(ModalDialog::current(screen())->title(),
                 editing ? QStringLiteral("编辑快捷指令") : QStringLiteral("新增快捷指令"));
        QCOMPARE(form->labelController()->text(), editing ? QStringLiteral("PN (下页)") : "");
        QCOMPARE(form->cmdController()->text(), editing ? QStringLiteral("PN") : "");
        QCOMPARE(form->labelController()->placeholderText(), QStringLiteral("例如：IG (清屏)"));
        QCOMPARE(form->cmdController()->placeholderText(), QStringLiteral("例如：IG"));
        QCOMPARE(focusName(), QStringLiteral("label"));

        form->labelController()->setText(label);
        form->cmdController()->setText(cmd);
        QPushButton* save = nullptr;
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("保存"))
                save = b;
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);

        // A refused save leaves the dialog open with the typed text and shows no notice; cleanup()
        // then discards it together with the harness.
        if (!saved) {
            QCOMPARE(h->model()->shortcuts(), before);
            QVERIFY(editDialog());
            QVERIFY(!SnackBar::current(screen()));
            QCOMPARE(form->labelController()->text(), label);
            return;
        }
        QTRY_VERIFY(!editDialog());
        Shortcuts expected = before;
        if (editing)
            expected[index] = shortcut(label, cmd);
        else
            expected.append(shortcut(label, cmd));
        QCOMPARE(h->model()->shortcuts(), expected);
        // The sheet stays open in its mode and shows the change.
        QVERIFY(sheet());
        QCOMPARE(content()->state()->isEditing(), editing);
        // An added entry becomes the last chip, chip:7 behind the seven defaults. value() yields
        // an empty text for an index out of range, so a missing chip fails the comparison instead
        // of asserting.
        QCOMPARE(chipTexts().value(editing ? index : expected.size() - 1), label);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    sheet()->isAncestorOf(QApplication::focusWidget()));
    }

    void cancelAndEnterInTheDialog() {
        open();
        QTest::mouseClick(inSheet(QStringLiteral("addButton")), Qt::LeftButton);
        ShortcutEditDialog* form = editDialog();
        QVERIFY(form);
        QTest::keyClicks(form->labelController(), QStringLiteral("TK"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->cmdController());
        QTest::keyClicks(form->cmdController(), QStringLiteral("TKTL"));
        // Esc closes just the dialog: the sheet below stays open, the typed pair is dropped and
        // the focus returns to the button that opened the dialog.
        QTest::keyClick(form->cmdController(), Qt::Key_Escape);
        QTRY_VERIFY(!editDialog());
        QCOMPARE(h->model()->shortcuts().size(), 7);
        QVERIFY(sheet());
        QTRY_COMPARE(focusName(), QStringLiteral("addButton"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The pointer has to be fetched again, as the first dialog has closed. The new fields
        // start empty; leftover text would make the saved label "TKTK".
        form = editDialog();
        QVERIFY(form);
        QTest::keyClicks(form->labelController(), QStringLiteral("TK"));
        QTest::keyClicks(form->cmdController(), QStringLiteral("TKTL"));
        QTest::keyClick(form->cmdController(), Qt::Key_Return);
        QTRY_VERIFY(!editDialog());
        QCOMPARE(h->model()->shortcuts().last(),
                 shortcut(QStringLiteral("TK"), QStringLiteral("TKTL")));
    }

    void recordWithoutLabelShowsItsCommand() {
        // The stored list has to be written before start() so that it is what gets loaded, hence
        // the harness from init() is replaced by one not yet started.
        h.reset();
        h = std::make_unique<AppHarness>();
        QCoro::waitFor(
            h->prefs->setString(QStringLiteral("orvex_shortcuts"),
                                QStringLiteral(R"([{"cmd":"SD"},{"label":"AV","cmd":"AV"}])")));
        h->start();
        QCoro::waitFor(h->model()->preferencesLoaded());
        openEditing();
        QCOMPARE(chipTexts(), (QStringList{QStringLiteral("SD"), QStringLiteral("AV")}));
        QTest::mouseClick(inSheet(QStringLiteral("chip:0")), Qt::LeftButton);
        ShortcutEditDialog* form = editDialog();
        QVERIFY(form);
        // The chip falls back to the command SD, but the dialog shows the label as it is stored,
        // which is empty.
        QCOMPARE(form->labelController()->text(), QString());
        QCOMPARE(form->cmdController()->text(), QStringLiteral("SD"));
        // Enter obeys the same rule as the save button: while the label is empty, the dialog stays
        // open.
        QTest::keyClick(form->cmdController(), Qt::Key_Return);
        QVERIFY(editDialog());
        form->labelController()->setText(QStringLiteral("SD (座位)"));
        QTest::keyClick(form->labelController(), Qt::Key_Return);
        QTRY_VERIFY(!editDialog());
        QCOMPARE(h->model()->shortcuts().first(),
                 shortcut(QStringLiteral("SD (座位)"), QStringLiteral("SD")));
    }

    void screenshot() {
        open();
        QTRY_COMPARE(sheet()->panel()->geometry().bottom(), sheet()->height() - 1);
        h->screenshot(QStringLiteral("shortcut-sheet.png"));
        QTest::mouseClick(inSheet(QStringLiteral("editButton")), Qt::LeftButton);
        QTest::qWait(100); // the sheet re-fits its taller content on a queued step
        h->screenshot(QStringLiteral("shortcut-sheet-editing.png"));
    }
};

QTEST_MAIN(TestShortcutSheet)
#include "tst_shortcut_sheet.moc"
