#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

#include "providers/terminal_provider.h"

class QWidget;

// The shortcut sheet's own state (normal or edit mode) and its operations on
// the saved shortcuts.
class ShortcutSheetState : public QObject {
    Q_OBJECT

public:
    // `sheet` is where dialogs open from; the state lives as its child.
    ShortcutSheetState(TerminalProvider* sessionModel, QWidget* sheet);

    bool isEditing() const { return m_isEditing; }
    void toggleEditing();

    // Opens the dialog that adds a shortcut (no index) or edits the one at
    // `editIndex`; completes when the dialog has closed.
    QCoro::Task<void> showAddEditDialog(std::optional<qsizetype> editIndex = std::nullopt);
    void deleteShortcut(qsizetype index);
    void resetShortcuts();

    // The text a chip shows: "label", else "cmd", else nothing.
    static QString displayText(const TerminalProvider::Shortcut& shortcut);

signals:
    // The sheet should rebuild.
    void changed();

private:
    QPointer<TerminalProvider> m_sessionModel;
    QPointer<QWidget> m_sheet;
    bool m_isEditing = false;
};
