/*
 * Opens the shortcut sheet, the history sheet and the account dialog, and gives the focus back to
 * the terminal when they are done. Each public function starts a coroutine and returns without
 * waiting for it. Since the screen state may be destroyed while a coroutine is suspended, it
 * travels as a QPointer and is tested again afterwards. Picked commands go to the session model
 * that was current when the sheet was opened.
 */
#include "screens/terminal/terminal_screen_state.h"

#include <QTimer>
#include <memory>

#include "screens/common/bottom_sheet.h"
#include "screens/common/modal_dialog.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/account_manager_dialog.h"
#include "screens/terminal/history_sheet.h"
#include "screens/terminal/shortcut_sheet.h"

namespace {

constexpr int kSheetFocusDelayMs = 50;
constexpr int kDialogFocusDelayMs = 100;

// Does nothing when the content belongs to no sheet.
void closeSheetOf(const QWidget* content) {
    if (BottomSheet* sheet = BottomSheet::of(content))
        sheet->dismiss();
}

// ensureFocus after `delayMs`, if the screen is shown now and then.
void returnFocusAfter(QPointer<TerminalScreenState> state, int delayMs) {
    // Tested now and once more when the timer fires, because the screen can be hidden or destroyed
    // during the delay. The screen is also the timer's context object, so its destruction cancels
    // the call.
    if (!state || !state->isShown())
        return;
    QTimer::singleShot(delayMs, state->screen(), [state] {
        if (state && state->isShown())
            state->ensureFocus();
    });
}

QCoro::Task<void> runShortcutSheet(QPointer<TerminalScreenState> state) {
    if (!state || !state->screen() || !state->terminalProvider())
        co_return;
    // Held weakly: the callback below may run after the model is gone, and the command is then
    // dropped.
    QPointer<TerminalProvider> sessionModel = state->terminalProvider();
    // The sheet does not exist yet when its callback is made.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new ShortcutSheet(sessionModel, [sheetRef, sessionModel](QString command) {
        // The sheet is dismissed before the command is sent. The shared pointer was filled after
        // construction, so it names the sheet by the time a command is picked.
        closeSheetOf(*sheetRef);
        if (sessionModel)
            sessionModel->sendDirectCommand(command);
    });
    *sheetRef = sheet;
    co_await BottomSheet::show(state->screen(), sheet, true);
    returnFocusAfter(state, kSheetFocusDelayMs);
}

QCoro::Task<void> runHistorySheet(QPointer<TerminalScreenState> state, QStringList items) {
    if (!state || !state->screen() || !state->terminalProvider())
        co_return;
    QPointer<TerminalProvider> sessionModel = state->terminalProvider();
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new HistorySheet(
        items,
        [sheetRef, sessionModel](QString command) {
            closeSheetOf(*sheetRef);
            if (sessionModel)
                sessionModel->sendDirectCommand(command);
        },
        [sheetRef, sessionModel] {
            if (sessionModel)
                sessionModel->clearHistory();
            closeSheetOf(*sheetRef);
        });
    *sheetRef = sheet;
    co_await BottomSheet::show(state->screen(), sheet, false);
    returnFocusAfter(state, kSheetFocusDelayMs);
}

// The account manager's onConnect: the session connects with these values.
QCoro::Task<void> connectSession(QPointer<TerminalScreenState> state, QString host, qint64 port,
                                 QString username, QString password, bool ssl) {
    if (!state || !state->terminalProvider())
        co_return;
    // Taken again from the state at connect time, so a provider replaced while the dialog was open
    // is the one that connects.
    TerminalProvider* sessionModel = state->terminalProvider();
    sessionModel->setConnectionParams(host, port, username, password, ssl);
    co_await sessionModel->connect();
    // The state may have been destroyed during the connection attempt.
    if (state)
        state->scrollCursorToComfort();
}

QCoro::Task<void> runConnectDialog(QPointer<TerminalScreenState> state) {
    if (!state || !state->screen() || !state->terminalProvider())
        co_return;
    // The callback holds the state weakly too; connectSession ends at once if it is gone.
    auto* dialog = new AccountManagerDialog(
        state->terminalProvider(),
        [state](QString host, qint64 port, QString username, QString password, bool ssl) {
            return connectSession(state, host, port, username, password, ssl);
        });
    co_await ModalDialog::show(state->screen(), TerminalScreenState::tr("账户管理"), dialog,
                               AccountManagerDialog::width);
    returnFocusAfter(state, kDialogFocusDelayMs);
}

} // namespace

void TerminalScreenState::showShortcutDialog() {
    runShortcutSheet(this);
}

void TerminalScreenState::showHistoryDialog() {
    TerminalProvider* sessionModel = terminalProvider();
    if (!sessionModel || !screen())
        return;
    // The sheet works on this copy of the list. An empty history shows a notice and opens no
    // sheet.
    const QStringList items = sessionModel->commandHistory();
    if (items.isEmpty()) {
        SnackBar::show(screen(), tr("暂无历史记录"));
        return;
    }
    runHistorySheet(this, items);
}

void TerminalScreenState::showConnectDialog() {
    runConnectDialog(this);
}
