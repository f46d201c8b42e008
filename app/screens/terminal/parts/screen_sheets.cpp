#include "screens/terminal/parts/screen_sheets.h"

#include <QAction>
#include <QTimer>
#include <memory>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/common/bottom_sheet.h"
#include "screens/common/modal_dialog.h"
#include "screens/common/page_stack.h"
#include "screens/common/snack_bar.h"
#include "screens/preferences/preferences_dialog.h"
#include "screens/settings/settings_screen.h"
#include "screens/terminal/account_manager_dialog.h"
#include "screens/terminal/history_sheet.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/parts/view_follow.h"
#include "screens/terminal/shortcut_sheet.h"

namespace {

constexpr int kSheetFocusDelayMs = 50;
constexpr int kDialogFocusDelayMs = 100;

void closeSheetOf(const QWidget* content) {
    if (BottomSheet* sheet = BottomSheet::of(content))
        sheet->dismiss();
}

// The guarded pointer is taken by value, so the coroutine's frame has its own copy after the
// caller has returned.
QCoro::Task<void> runShortcutSheet(QPointer<ScreenSheets> part) {
    if (!part || !part->screen() || !part->model())
        co_return;
    QPointer<TerminalProvider> sessionModel = part->model();
    // The sheet does not exist yet when its callback is made.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new ShortcutSheet(sessionModel, [sheetRef, sessionModel](QString command) {
        // By now the shared pointer has been filled in below. The sheet is dismissed before the
        // command is sent.
        closeSheetOf(*sheetRef);
        if (sessionModel)
            sessionModel->sendDirectCommand(command);
    });
    *sheetRef = sheet;
    co_await BottomSheet::show(part->screen(), sheet, true);
    // The object may have gone while the sheet was open; then there is no focus to return.
    if (part)
        part->returnFocusAfter(kSheetFocusDelayMs);
}

// The list is a copy, so commands run while the sheet is open don't alter what it was given.
QCoro::Task<void> runHistorySheet(QPointer<ScreenSheets> part, QStringList items) {
    if (!part || !part->screen() || !part->model())
        co_return;
    QPointer<TerminalProvider> sessionModel = part->model();
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new HistorySheet(
        items,
        [sheetRef, sessionModel](QString command) {
            closeSheetOf(*sheetRef);
            if (sessionModel)
                sessionModel->sendDirectCommand(command);
        },
        [sheetRef, sessionModel] {
            // The sheet was built from a copy of the list, so it is closed once the model's
            // history is cleared.
            if (sessionModel)
                sessionModel->clearHistory();
            closeSheetOf(*sheetRef);
        });
    *sheetRef = sheet;
    co_await BottomSheet::show(part->screen(), sheet, false);
    if (part)
        part->returnFocusAfter(kSheetFocusDelayMs);
}

// The account manager's onConnect: the session connects with these values.
QCoro::Task<void> connectSession(QPointer<ScreenSheets> part, QString host, qint64 port,
                                 QString username, QString password, bool ssl) {
    // Checked again here because this runs when the user connects, perhaps long after the dialog
    // was opened.
    if (!part || !part->model())
        co_return;
    TerminalProvider* sessionModel = part->model();
    // Has to come first: connect() takes no arguments and relies on the values set here.
    sessionModel->setConnectionParams(host, port, username, password, ssl);
    co_await sessionModel->connect();
    // Only the guarded pointer is used after the wait; the raw model pointer may be dangling by
    // then.
    if (part)
        part->scrollCursorToComfort();
}

QCoro::Task<void> runConnectDialog(QPointer<ScreenSheets> part) {
    if (!part || !part->screen() || !part->model())
        co_return;
    auto* dialog =
        new AccountManagerDialog(part->model(), [part](QString host, qint64 port, QString username,
                                                       QString password, bool ssl) {
            // The task is returned, so the dialog is able to wait for the connection attempt.
            return connectSession(part, host, port, username, password, ssl);
        });
    // A free function has no tr() of its own; the class's tr() looks the title up in the
    // ScreenSheets translation context.
    co_await ModalDialog::show(part->screen(), ScreenSheets::tr("账户管理"), dialog,
                               AccountManagerDialog::width);
    if (part)
        part->returnFocusAfter(kDialogFocusDelayMs);
}

} // namespace

ScreenSheets::ScreenSheets(TerminalProvider* model, QWidget* screen, KeyMap* keys,
                           TerminalFocus* focus, ViewFollow* follow, QObject* parent)
    : QObject(parent), m_model(model), m_screen(screen), m_focus(focus), m_follow(follow) {
    using C = KeyMap::Command;
    const auto on = [this, keys](C command, auto run) {
        connect(keys->action(command), &QAction::triggered, this, std::move(run));
    };
    on(C::History, [this] { showHistoryDialog(); });
    on(C::Shortcuts, [this] { showShortcutDialog(); });
    on(C::Accounts, [this] { showConnectDialog(); });
    on(C::Settings, [this] { openSettings(); });
    on(C::Preferences, [this] { PreferencesDialog::showFor(m_model, m_screen); });
    for (int i = 0; i < KeyMap::shortcutKeyCount; ++i)
        on(KeyMap::runShortcut(i), [this, i] { runShortcutKey(i); });
}

void ScreenSheets::returnFocusAfter(int delayMs) {
    if (!m_screen)
        return;
    QPointer<ScreenSheets> self(this);
    // The screen as context cancels the call if it is destroyed before the delay is over; the
    // guarded pointer covers this object, which may go separately.
    QTimer::singleShot(delayMs, m_screen, [self] {
        if (self)
            self->m_focus->ensureFocus();
    });
}

void ScreenSheets::scrollCursorToComfort() {
    m_follow->scrollCursorToComfort();
}

void ScreenSheets::showShortcutDialog() {
    // The task is dropped on purpose: the coroutine carries on by itself, and control comes back
    // here at its first wait.
    runShortcutSheet(this);
}

void ScreenSheets::showHistoryDialog() {
    if (!m_model || !m_screen)
        return;
    const QStringList items = m_model->commandHistory();
    // An empty history gives a notice instead of an empty sheet.
    if (items.isEmpty()) {
        SnackBar::show(m_screen, tr("暂无历史记录"));
        return;
    }
    runHistorySheet(this, items);
}

void ScreenSheets::showConnectDialog() {
    runConnectDialog(this);
}

void ScreenSheets::openSettings() {
    PageStack* pages = m_screen ? PageStack::of(m_screen) : nullptr;
    if (!m_model || !pages) {
        qWarning("The settings page needs the session model and a page stack");
        return;
    }
    pages->push(new SettingsScreen(m_model));
}

void ScreenSheets::runShortcutKey(int index) {
    if (!m_model)
        return;
    const QList<TerminalProvider::Shortcut> shortcuts = m_model->shortcuts();
    // With three saved shortcuts, index 2 (F3) runs the last one and index 3 (F4) does nothing.
    if (index < 0 || index >= shortcuts.size())
        return;
    m_model->sendDirectCommand(shortcuts[index].value(QStringLiteral("cmd")));
    m_focus->ensureFocus();
}

TerminalProvider* ScreenSheets::model() const {
    return m_model;
}

QWidget* ScreenSheets::screen() const {
    return m_screen;
}
