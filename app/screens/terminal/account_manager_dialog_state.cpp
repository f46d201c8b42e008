#include "screens/terminal/account_manager_dialog_state.h"
#include "async/while_alive.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/common/modal_dialog.h"
#include "screens/common/snack_bar.h"
#include "style/theme.h"

namespace {

QLineEdit* makeField(QWidget* owner, const QString& name) {
    auto* field = new QLineEdit(owner);
    field->setObjectName(name);
    field->hide(); // placed by the form that shows it
    return field;
}

// The layout hands both widgets to the widget it sits on. The final show() undoes the hide() from
// makeField; without it the caption would stand above an empty place.
void addLabelled(QVBoxLayout* layout, const QString& label, QLineEdit* field) {
    auto* caption = new QLabel(label);
    caption->setProperty("fieldLabel", true);
    caption->setBuddy(field);
    field->setAccessibleName(label);
    layout->addWidget(caption);
    layout->addWidget(field);
    field->show();
}

} // namespace

AccountManagerDialogState::AccountManagerDialogState(TerminalProvider* sessionModel,
                                                     OnConnect onConnect, QWidget* dialog)
    : QObject(dialog), m_sessionModel(sessionModel), m_onConnect(std::move(onConnect)),
      m_dialog(dialog) {
    // With no model or no saved account there is nothing to list, so the account form is wanted
    // from the start.
    showNewAccountForm = !sessionModel || sessionModel->accountRecords().isEmpty();
    nameController = makeField(dialog, QStringLiteral("name"));
    hostController = makeField(dialog, QStringLiteral("host"));
    portController = makeField(dialog, QStringLiteral("port"));
    usernameController = makeField(dialog, QStringLiteral("username"));
    passwordController = makeField(dialog, QStringLiteral("password"));
    nameController->setPlaceholderText(tr("例如：生产环境"));
    hostController->setPlaceholderText(tr("IP 地址或域名"));
    portController->setPlaceholderText(QStringLiteral("9000"));
    // Real text, not just the placeholder: an untouched field already holds the port. If the user
    // empties it, the placeholder shows the value that parsePort falls back to.
    portController->setText(QStringLiteral("9000"));
    // A numeric keyboard where there is one; letters are still accepted.
    portController->setInputMethodHints(Qt::ImhPreferNumbers);
    usernameController->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    passwordController->setEchoMode(QLineEdit::Password);
    // The property takes a Unicode code point; 8226 is the round bullet.
    passwordController->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    passwordController->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                            Qt::ImhNoPredictiveText);
}

// The flag is stored first, so this also works while no form exists and m_sslBox is null. When the
// box does change, its toggled signal writes the same value back, which is harmless.
void AccountManagerDialogState::setUseSsl(bool useSsl) {
    m_useSsl = useSsl;
    if (m_sslBox && m_sslBox->isChecked() != useSsl)
        m_sslBox->setChecked(useSsl);
}

// The form is returned without a parent, so the caller must place it. A further call moves the
// same text fields into the new form and points m_sslBox at the new box. The name field is left
// out, as quick connect has no use for it.
QWidget* AccountManagerDialogState::buildConnectForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("connectForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    addLabelled(layout, tr("主机*"), hostController);
    layout->addSpacing(6);
    addLabelled(layout, tr("端口*"), portController);
    layout->addSpacing(6);
    addLabelled(layout, tr("ORVEX 用户名*"), usernameController);
    layout->addSpacing(6);
    addLabelled(layout, tr("ORVEX 密码"), passwordController);
    auto* ssl = new QCheckBox(tr("使用 SSL/TLS"));
    ssl->setObjectName(QStringLiteral("ssl"));
    // Set before the signal is connected, so restoring the stored flag does not run the handler.
    ssl->setChecked(m_useSsl);
    connect(ssl, &QCheckBox::toggled, this, [this](bool checked) { m_useSsl = checked; });
    layout->addWidget(ssl);
    m_sslBox = ssl;
    return form;
}

void AccountManagerDialogState::showSavedAccounts() {
    showQuickConnect = false;
    emit changed();
}

void AccountManagerDialogState::showQuickConnectForm() {
    showQuickConnect = true;
    emit changed();
}

void AccountManagerDialogState::openAccountForm() {
    // The fields keep what they hold: an earlier edit or quick-connect input.
    showNewAccountForm = true;
    emit changed();
}

// Only the flag changes; the typed text stays in the fields and is there when the form is opened
// again.
void AccountManagerDialogState::cancelAccountForm() {
    showNewAccountForm = false;
    emit changed();
}

void AccountManagerDialogState::close() {
    if (ModalDialog* dialog = ModalDialog::of(m_dialog))
        dialog->dismiss();
}

bool AccountManagerDialogState::isShown() const {
    const ModalDialog* dialog = ModalDialog::of(m_dialog);
    return dialog && !dialog->isClosing();
}

// Runs after a successful wait in saveAccount. SSL goes through setUseSsl so that a visible check
// box follows the flag.
void AccountManagerDialogState::resetFields() {
    nameController->clear();
    hostController->clear();
    usernameController->clear();
    passwordController->clear();
    portController->setText(QStringLiteral("9000"));
    setUseSsl(false);
}

// For example "8443" gives 8443, while "", "80a" and a number too large for 64 bits fail to
// convert and give defaultPort.
qint64 AccountManagerDialogState::parsePort(const QString& text) {
    bool ok = false;
    const qint64 port = text.toLongLong(&ok);
    return ok ? port : defaultPort;
}

bool AccountManagerDialogState::isConnecting() const {
    return m_sessionModel && m_sessionModel->isConnecting();
}

QCoro::Task<void> AccountManagerDialogState::quickConnect() {
    if (isConnecting())
        co_return;
    // Untrimmed: a blank counts as input here.
    if (hostController->text().isEmpty() || usernameController->text().isEmpty()) {
        SnackBar::show(m_dialog, tr("请输入主机和用户名"));
        co_return;
    }
    if (!m_onConnect)
        co_return;
    const OnConnect onConnect = m_onConnect;
    QCoro::Task<void> connecting =
        onConnect(hostController->text(), parsePort(portController->text()),
                  usernameController->text(), passwordController->text(), m_useSsl);
    if (co_await whileAlive(this, std::move(connecting)) && isShown())
        close();
}

QCoro::Task<void> AccountManagerDialogState::saveAccount() {
    QPointer<TerminalProvider> sessionModel = m_sessionModel;
    if (nameController->text().isEmpty() || hostController->text().isEmpty() ||
        usernameController->text().isEmpty()) {
        SnackBar::show(m_dialog, tr("请填写所有必填项"));
        co_return;
    }
    if (!sessionModel)
        co_return;
    QCoro::Task<void> saving = sessionModel->addAccount(
        nameController->text(), hostController->text(), parsePort(portController->text()),
        usernameController->text(), passwordController->text(), m_useSsl);
    if (!co_await whileAlive(this, std::move(saving)))
        co_return;
    resetFields();
    showNewAccountForm = false;
    emit changed();
    if (isShown())
        SnackBar::show(m_dialog, tr("账户已保存"), Theme::color(Theme::green));
}

QCoro::Task<void> AccountManagerDialogState::connectAccount(SavedAccount account) {
    if (!m_sessionModel || !m_onConnect || isConnecting())
        co_return;
    m_sessionModel->switchToAccount(account.name());
    const OnConnect onConnect = m_onConnect;
    QCoro::Task<void> connecting = onConnect(account.host(), account.port(), account.username(),
                                             account.password(), account.ssl());
    if (co_await whileAlive(this, std::move(connecting)) && isShown())
        close();
}

// Overwrites whatever the shared fields held, quick-connect input included. changed() comes last,
// so the redraw finds fields and flag already in place.
void AccountManagerDialogState::editAccount(const SavedAccount& account) {
    nameController->setText(account.name());
    hostController->setText(account.host());
    portController->setText(QString::number(account.port()));
    usernameController->setText(account.username());
    passwordController->setText(account.password());
    setUseSsl(account.ssl());
    showNewAccountForm = true;
    emit changed();
}

// The view flags stay as they are, even when the last account goes.
void AccountManagerDialogState::deleteAccount(const QString& name) {
    if (!m_sessionModel)
        return;
    m_sessionModel->deleteAccount(name);
    emit changed();
}
