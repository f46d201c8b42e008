#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "providers/terminal_provider.h"
#include "session/saved_account.h"

class QCheckBox;
class QLineEdit;
class QWidget;

// The account manager's fields (which view, the form's text fields, the SSL
// flag) and its operations: connect, quick connect, save, edit, delete.
class AccountManagerDialogState : public QObject {
    Q_OBJECT

public:
    // Connects the session with host, port, user name, password and SSL flag;
    // completes when the attempt has ended.
    using OnConnect = std::function<QCoro::Task<void>(QString, qint64, QString, QString, bool)>;

    static constexpr qint64 defaultPort = SavedAccount::defaultPort;

    // `dialog` owns the state and the text fields.
    AccountManagerDialogState(TerminalProvider* sessionModel, OnConnect onConnect, QWidget* dialog);

    bool showNewAccountForm = false;
    bool showQuickConnect = false;
    QLineEdit* nameController = nullptr;
    QLineEdit* hostController = nullptr;
    QLineEdit* portController = nullptr;
    QLineEdit* usernameController = nullptr;
    QLineEdit* passwordController = nullptr;
    bool useSsl() const { return m_useSsl; }
    void setUseSsl(bool useSsl);

    TerminalProvider* sessionModel() const { return m_sessionModel; }
    // A connect is running: the connect actions are off until it ends, so
    // repeated clicks cannot open one gateway session each.
    bool isConnecting() const;

    // The five connection fields (host, port, user name, password, SSL).
    QWidget* buildConnectForm();

    // Views.
    void showSavedAccounts();
    void showQuickConnectForm();
    void openAccountForm();
    void cancelAccountForm();
    void close();

    // Actions.
    QCoro::Task<void> quickConnect();
    QCoro::Task<void> saveAccount();
    QCoro::Task<void> connectAccount(SavedAccount account);
    void editAccount(const SavedAccount& account);
    void deleteAccount(const QString& name);

    // The port text as an integer; anything else (also nothing) is 9000.
    static qint64 parsePort(const QString& text);

signals:
    // The dialog should redraw.
    void changed();

private:
    // The dialog is open and not closing.
    bool isShown() const;
    void resetFields();

    QPointer<TerminalProvider> m_sessionModel;
    OnConnect m_onConnect;
    QPointer<QWidget> m_dialog;
    QPointer<QCheckBox> m_sslBox;
    bool m_useSsl = false;
};
