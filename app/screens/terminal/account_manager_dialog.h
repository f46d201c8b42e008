#pragma once

#include <QWidget>

#include "screens/terminal/account_manager_dialog_state.h"

class QBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The account manager's content: saved accounts, quick connect or the
// account form, with the buttons of the present view.
class AccountManagerDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 500;

    AccountManagerDialog(TerminalProvider* sessionModel,
                         AccountManagerDialogState::OnConnect onConnect, QWidget* parent = nullptr);

    AccountManagerDialogState* state() const { return m_state; }

private:
    enum class View { SavedAccounts, QuickConnect, AccountForm };

    // Redraws the present view from the state and the model.
    void rebuild();
    void rebuildAccountRows();
    void rebuildButtons();
    QWidget* buildEmptyNotice();
    void onReturnPressed();

    AccountManagerDialogState* m_state = nullptr;
    QWidget* m_modeRow = nullptr;
    QPushButton* m_savedMode = nullptr;
    QPushButton* m_quickMode = nullptr;
    QWidget* m_nameField = nullptr;
    QWidget* m_connectForm = nullptr;
    QScrollArea* m_accountsArea = nullptr;
    QWidget* m_accounts = nullptr;
    QWidget* m_emptyNotice = nullptr;
    QBoxLayout* m_buttons = nullptr;
    View m_view = View::SavedAccounts;
};
