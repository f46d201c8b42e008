/*
 * Keeps the edit mode flag and passes edits of the shortcut list on to the session model, emitting
 * changed() so that the sheet redraws. Adding and editing share one coroutine, which fills a form,
 * lets the form's save handler write to the model, and resumes once the dialog closes.
 */
#include "screens/terminal/shortcut_sheet_state.h"
#include "async/while_alive.h"

#include <QLineEdit>
#include <QWidget>

#include "screens/common/modal_dialog.h"
#include "screens/terminal/shortcut_edit_dialog.h"

ShortcutSheetState::ShortcutSheetState(TerminalProvider* sessionModel, QWidget* sheet)
    : QObject(sheet), m_sessionModel(sessionModel), m_sheet(sheet) {}

QString ShortcutSheetState::displayText(const TerminalProvider::Shortcut& shortcut) {
    // The presence of the key decides, not its content: an empty "label" is shown as it is and
    // does not fall back to "cmd".
    if (auto label = shortcut.find(QStringLiteral("label")); label != shortcut.end())
        return label.value();
    return shortcut.value(QStringLiteral("cmd"));
}

void ShortcutSheetState::toggleEditing() {
    m_isEditing = !m_isEditing;
    emit changed();
}

void ShortcutSheetState::deleteShortcut(qsizetype index) {
    if (!m_sessionModel)
        return;
    // The list changes at once; the store write runs on without us.
    m_sessionModel->deleteShortcut(index);
    emit changed();
}

void ShortcutSheetState::resetShortcuts() {
    if (!m_sessionModel)
        return;
    m_sessionModel->resetShortcuts();
    emit changed();
}

QCoro::Task<void> ShortcutSheetState::showAddEditDialog(std::optional<qsizetype> editIndex) {
    QPointer<TerminalProvider> sessionModel = m_sessionModel;
    if (!sessionModel || !m_sheet)
        co_return;

    QString label;
    QString cmd;
    if (editIndex) {
        const QList<TerminalProvider::Shortcut> shortcuts = sessionModel->shortcuts();
        // Checked before the list is indexed; an index outside it ends the task without opening a
        // dialog.
        if (*editIndex < 0 || *editIndex >= shortcuts.size())
            co_return;
        label = shortcuts[*editIndex].value(QStringLiteral("label"));
        cmd = shortcuts[*editIndex].value(QStringLiteral("cmd"));
    }

    auto* form = new ShortcutEditDialog(editIndex, label, cmd);
    // The handler captures its own guarded model pointer and not this object, so it does not
    // depend on the state still being there.
    connect(form, &ShortcutEditDialog::saveRequested, form, [form, sessionModel, editIndex] {
        // Untrimmed on purpose: a single blank is a valid display name.
        const QString newLabel = form->labelController()->text();
        const QString newCmd = form->cmdController()->text();
        // Returning here leaves the dialog open with what was typed; only a completed save reaches
        // dismiss().
        if (newLabel.isEmpty() || newCmd.isEmpty() || !sessionModel)
            return;
        if (editIndex)
            sessionModel->updateShortcut(*editIndex, newLabel, newCmd);
        else
            sessionModel->addShortcut(newLabel, newCmd);
        if (ModalDialog* dialog = ModalDialog::of(form))
            dialog->dismiss();
    });
    QCoro::Task<void> shown = ModalDialog::show(m_sheet, form->title(), form);
    // The sheet, and this object as its child, may go while the dialog is open, so the signal is
    // sent only if the guarded wait succeeds. It is sent after a cancel too.
    if (co_await whileAlive(this, std::move(shown)))
        emit changed();
}
