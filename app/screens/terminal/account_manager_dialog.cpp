#include "screens/terminal/account_manager_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/common/modal_dialog.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr int kMaxListHeight = 320;

// "rgba(...)" of a palette colour at an opacity, for style sheets.
QString tint(QRgb argb, double opacity) {
    // The alpha is written on the 0 to 255 scale and truncated: an opacity of 0.1 gives 25, 0.3
    // gives 76 and 1.0 gives 255.
    const QColor c = Theme::color(argb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(255 * opacity));
}

// Builds a flat button without a parent; the layout it is added to adopts it. Primary is taken as
// the default text colour, so a style sheet is set just for other colours. The object name matters
// beyond styling, as rebuild() looks controls up by it.
QPushButton* textButton(const QString& text, const QString& name, const QString& icon = {},
                        QRgb color = Theme::primary) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    if (!icon.isEmpty())
        button->setIcon(Icons::icon(icon, Theme::color(color), 18));
    if (color != Theme::primary)
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(tint(color, 1.0)));
    return button;
}

QLabel* iconLabel(const QString& name, QRgb color, int size) {
    auto* label = new QLabel;
    label->setPixmap(Icons::icon(name, Theme::color(color), size).pixmap(size, size));
    return label;
}

// One saved account: its name, and connect, edit and delete.
QWidget* accountRow(AccountManagerDialogState* state, const SavedAccount& account, int index,
                    bool current) {
    auto* row = new QFrame;
    // The index is the row's position in the current list, not a lasting id. It also ends the
    // names of the row's buttons, such as "edit:0", which the focus code in rebuildAccountRows()
    // splits at the colon.
    row->setObjectName(QStringLiteral("account:%1").arg(index));
    row->setProperty("current", current);
    const QRgb accent = current ? Theme::green : Theme::grey;
    // ".QFrame" matches the row itself, not the labels (QFrames too) inside it.
    row->setStyleSheet(
        QStringLiteral(
            ".QFrame { background-color: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(tint(accent, current ? 0.1 : 0.05), tint(accent, current ? 0.3 : 0.2)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(QStringLiteral("account_circle"), accent, 24));
    auto* name = new QLabel(account.name());
    name->setObjectName(QStringLiteral("accountName"));
    if (current) {
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(tint(Theme::green, 1.0)));
    }
    layout->addWidget(name, 1);

    auto* connectButton =
        textButton(AccountManagerDialog::tr("连接"), QStringLiteral("connect:%1").arg(index),
                   QStringLiteral("link"), Theme::blue);
    auto* editButton =
        textButton(AccountManagerDialog::tr("编辑"), QStringLiteral("edit:%1").arg(index),
                   QStringLiteral("edit"), Theme::orange);
    auto* deleteButton =
        textButton(AccountManagerDialog::tr("删除"), QStringLiteral("delete:%1").arg(index),
                   QStringLiteral("delete"), Theme::red);
    for (QPushButton* button : {connectButton, editButton, deleteButton}) {
        // setStyleSheet() replaces the whole sheet, so the padding is appended to the existing
        // text; setting it alone would lose the colour from textButton().
        button->setStyleSheet(button->styleSheet() +
                              QStringLiteral("QPushButton { padding: 4px 8px; }"));
        button->setIconSize(QSize(16, 16));
        // The three captions are the same in every row, so the account name is added for assistive
        // technology to tell the buttons apart.
        button->setAccessibleDescription(account.name());
        layout->addWidget(button);
    }
    // Blocks a second connection attempt from the list while one is under way; editing and
    // deleting stay enabled. The flag is read once here, so it takes a rebuild for the button to
    // follow a change.
    connectButton->setEnabled(!state->isConnecting());
    // The account is captured by value: the reference points into a list local to
    // rebuildAccountRows(), which is gone by the time the button is clicked.
    QObject::connect(connectButton, &QPushButton::clicked, state,
                     [state, account] { state->connectAccount(account); });
    QObject::connect(editButton, &QPushButton::clicked, state,
                     [state, account] { state->editAccount(account); });
    QObject::connect(deleteButton, &QPushButton::clicked, state,
                     [state, name = account.name()] { state->deleteAccount(name); });
    return row;
}

} // namespace

// Creates the lasting parts once, including the containers for rows and buttons, and leaves it to
// rebuild() to decide what is visible. The state is a child of this widget and so is destroyed
// with it.
AccountManagerDialog::AccountManagerDialog(TerminalProvider* sessionModel,
                                           AccountManagerDialogState::OnConnect onConnect,
                                           QWidget* parent)
    : QWidget(parent),
      m_state(new AccountManagerDialogState(sessionModel, std::move(onConnect), this)) {
    setObjectName(QStringLiteral("accountManager"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_modeRow = new QWidget;
    auto* modes = new QHBoxLayout(m_modeRow);
    modes->setContentsMargins(0, 0, 0, 0);
    m_savedMode = new QPushButton(tr("已存账户"));
    m_savedMode->setObjectName(QStringLiteral("savedMode"));
    m_quickMode = new QPushButton(tr("快速连接"));
    m_quickMode->setObjectName(QStringLiteral("quickMode"));
    // The last rule depends on the dynamic property "selected", which rebuild() sets on the two
    // mode buttons. Renaming it in one place alone would lose the highlight.
    const QString outlined =
        QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid "
                       "%2; border-radius: 8px; padding: 8px 12px; }"
                       "QPushButton:focus { border-color: %1; }"
                       "QPushButton[selected=\"true\"] { background-color: %3; }")
            .arg(tint(Theme::primary, 1.0), tint(Theme::grey, 0.3), tint(Theme::blue, 0.1));
    for (QPushButton* mode : {m_savedMode, m_quickMode}) {
        mode->setStyleSheet(outlined);
        modes->addWidget(mode, 1);
    }
    layout->addWidget(m_modeRow);

    // Wraps the label and the state's name field in one widget. Adding the field to this layout
    // reparents it, so hiding the wrapper hides both together.
    m_nameField = new QWidget;
    auto* name = new QVBoxLayout(m_nameField);
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(6);
    auto* nameLabel = new QLabel(tr("账户名称*"));
    nameLabel->setProperty("fieldLabel", true);
    nameLabel->setBuddy(m_state->nameController);
    m_state->nameController->setAccessibleName(nameLabel->text());
    name->addWidget(nameLabel);
    name->addWidget(m_state->nameController);
    m_state->nameController->show();
    layout->addWidget(m_nameField);

    m_connectForm = m_state->buildConnectForm();
    layout->addWidget(m_connectForm);

    m_accountsArea = new QScrollArea;
    m_accountsArea->setObjectName(QStringLiteral("accountsArea"));
    m_accountsArea->setFrameShape(QFrame::NoFrame);
    m_accountsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the scroll area stretch the row container to its own width, which matters because
    // horizontal scrolling is switched off.
    m_accountsArea->setWidgetResizable(true);
    m_accountsArea->setFocusPolicy(Qt::NoFocus);
    m_accountsArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_accountsArea->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_accountsArea);

    m_emptyNotice = buildEmptyNotice();
    layout->addWidget(m_emptyNotice);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    layout->addLayout(m_buttons);

    connect(m_savedMode, &QPushButton::clicked, m_state,
            &AccountManagerDialogState::showSavedAccounts);
    connect(m_quickMode, &QPushButton::clicked, m_state,
            &AccountManagerDialogState::showQuickConnectForm);
    // Enter is handled in one slot for the five fields, since the form and quick connect share the
    // host, port, user and password fields and the right action depends on the view at that
    // moment.
    for (QLineEdit* field :
         {m_state->nameController, m_state->hostController, m_state->portController,
          m_state->usernameController, m_state->passwordController})
        connect(field, &QLineEdit::returnPressed, this, &AccountManagerDialog::onReturnPressed);
    connect(m_state, &AccountManagerDialogState::changed, this, &AccountManagerDialog::rebuild);
    // The account list and the current account are read from the session model, so its changes
    // need a rebuild as well. Without a model the dialog still works and shows the empty notice.
    if (sessionModel)
        connect(sessionModel, &TerminalProvider::changed, this, &AccountManagerDialog::rebuild);
    // Must come last: it touches the widgets created above and sets their first visibility.
    rebuild();
}

// Brings the widgets in line with the state's flags. The account form takes precedence over quick
// connect, and saved accounts are what remains when neither flag is set; rebuildButtons() and
// onReturnPressed() test the flags in the same order and must keep doing so.
void AccountManagerDialog::rebuild() {
    const bool form = m_state->showNewAccountForm;
    const bool quick = !form && m_state->showQuickConnect;
    const bool saved = !form && !quick;
    const View view = form ? View::AccountForm : (quick ? View::QuickConnect : View::SavedAccounts);
    QWidget* before = QApplication::focusWidget();
    // Focus is handled further down only if it was inside this dialog beforehand, so a change
    // reported in the background does not pull the keyboard away from another widget. The name is
    // noted now because the widget itself may be gone after the rebuild.
    const bool hadFocus = before && isAncestorOf(before);
    const QString focusName = hadFocus ? before->objectName() : QString();

    m_modeRow->setVisible(!form);
    m_savedMode->setProperty("selected", saved);
    m_quickMode->setProperty("selected", quick);
    // Qt does not re-evaluate property selectors in a style sheet when a dynamic property changes;
    // unpolishing and polishing again makes the highlight follow "selected".
    for (QPushButton* mode : {m_savedMode, m_quickMode}) {
        mode->style()->unpolish(mode);
        mode->style()->polish(mode);
    }
    m_nameField->setVisible(form);
    m_connectForm->setVisible(form || quick);
    rebuildAccountRows();
    // A missing session model counts as having no accounts. The list and the empty notice are then
    // shown under opposite conditions, so the saved view has exactly one of them.
    const bool hasAccounts =
        m_state->sessionModel() && !m_state->sessionModel()->accountRecords().isEmpty();
    m_accountsArea->setVisible(saved && hasAccounts);
    m_emptyNotice->setVisible(saved && !hasAccounts);
    rebuildButtons();

    // Recorded before the early return, so that the next rebuild compares against the view really
    // shown, even if the focus was elsewhere this time.
    const View previous = m_view;
    m_view = view;
    if (!hadFocus)
        return;
    // Rebuilt buttons and hidden views take the focused control away: keep
    // the keyboard on the same control where it still exists, else start at
    // the top of the view.
    QWidget* first = form ? m_state->nameController
                          : (quick ? m_state->hostController : static_cast<QWidget*>(m_savedMode));
    QWidget* focus = QApplication::focusWidget();
    const bool focusValid = focus && isAncestorOf(focus) && focus->isVisible();
    // In a new view the old control is not searched for, even if one of the same name exists, such
    // as the close button: typing starts at the first field, or at the mode button in the saved
    // view.
    if (view != previous) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Also covers a focus that is valid but has moved to a different control during the rebuild.
    // Controls of hidden views remain in the widget tree, hence the visibility test on each match.
    if (!focusName.isEmpty() && (!focusValid || focus->objectName() != focusName)) {
        for (QWidget* candidate : findChildren<QWidget*>(focusName)) {
            if (candidate->isVisible()) {
                candidate->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (!focusValid)
        first->setFocus(Qt::OtherFocusReason);
}

void AccountManagerDialog::rebuildAccountRows() {
    QWidget* old = m_accountsArea->takeWidget();
    // Rows are rebuilt, so a focused row button would vanish; note its place.
    QString focusName;
    if (QWidget* focus = QApplication::focusWidget(); old && focus && old->isAncestorOf(focus))
        focusName = focus->objectName();
    // takeWidget() hands ownership to the caller, so the old rows must be deleted here. Deletion
    // is deferred because this may be running inside the click of one of their buttons.
    if (old) {
        old->hide();
        old->deleteLater();
    }

    m_accounts = new QWidget;
    m_accounts->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(m_accounts);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    const QList<SavedAccount> accounts =
        m_state->sessionModel() ? m_state->sessionModel()->accountRecords() : QList<SavedAccount>{};
    // Empty when there is no model or no current account; the test in the loop then short-circuits
    // and no row is highlighted.
    const std::optional<QString> current =
        m_state->sessionModel() ? m_state->sessionModel()->currentAccountName() : std::nullopt;
    for (int i = 0; i < accounts.size(); ++i)
        rows->addWidget(
            accountRow(m_state, accounts[i], i, current && *current == accounts[i].name()));
    // Takes up spare height so that the rows stay together at the top.
    rows->addStretch(1);
    m_accountsArea->setWidget(m_accounts);
    // The area is as tall as its rows up to the limit: rows needing 150 pixels give 150, while 500
    // gives 320 and the rest is reached by scrolling.
    const int natural = m_accounts->sizeHint().height();
    m_accountsArea->setFixedHeight(std::min(natural, kMaxListHeight));

    if (!focusName.isEmpty() && !accounts.isEmpty()) {
        QWidget* target = m_accounts->findChild<QWidget*>(focusName);
        if (!target) {
            // The row went away (deleted): the same button one row up.
            const QString kind = focusName.section(QLatin1Char(':'), 0, 0);
            // Clamps the number after the colon to the last row. For "delete:2" with two accounts
            // left, min(2, 1) is 1 and the name looked up is "delete:1". The list is known not to
            // be empty here, so the result cannot be -1.
            const int index =
                std::min(focusName.section(QLatin1Char(':'), 1).toInt(), int(accounts.size()) - 1);
            target =
                m_accounts->findChild<QWidget*>(kind + QLatin1Char(':') + QString::number(index));
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }
}

// Built once and kept; rebuild() shows it in place of the list. It has no buttons of its own, and
// its hint points to the quick connect mode above.
QWidget* AccountManagerDialog::buildEmptyNotice() {
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("emptyNotice"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(6);
    QLabel* icon = iconLabel(QStringLiteral("folder_open"), Theme::grey, 48);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* text = new QLabel(tr("暂无保存的账户"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(tint(Theme::grey, 1.0)));
    layout->addWidget(text);
    auto* hint = new QLabel(tr("使用快速连接立即连接"));
    hint->setAlignment(Qt::AlignCenter);
    QFont small = hint->font();
    small.setPixelSize(12);
    hint->setFont(small);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(tint(Theme::grey, 1.0)));
    layout->addWidget(hint);
    return notice;
}

void AccountManagerDialog::rebuildButtons() {
    // takeAt() returns null once the layout is empty, which ends the loop. Items taken out belong
    // to the caller, and deleting one does not delete its widget, so the two are disposed of
    // separately. Unparenting also keeps old buttons out of the name search in rebuild().
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        if (QWidget* button = item->widget()) {
            // Out of the tree now; later since it may be the one clicked.
            button->hide();
            button->setParent(nullptr);
            button->deleteLater();
        }
        delete item;
    }
    m_buttons->addStretch(1);
    auto* close = textButton(tr("关闭"), QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, m_state, &AccountManagerDialogState::close);

    // The close button is common to the three views, while the others depend on the view. The main
    // action goes last in the form and in quick connect.
    if (m_state->showNewAccountForm) {
        auto* cancel = textButton(tr("取消"), QStringLiteral("cancelButton"));
        auto* save = new QPushButton(tr("保存"));
        save->setObjectName(QStringLiteral("saveButton"));
        connect(cancel, &QPushButton::clicked, m_state,
                &AccountManagerDialogState::cancelAccountForm);
        connect(save, &QPushButton::clicked, m_state, [this] { m_state->saveAccount(); });
        m_buttons->addWidget(cancel);
        m_buttons->addWidget(close);
        m_buttons->addWidget(save);
    } else if (m_state->showQuickConnect) {
        auto* connectNow = new QPushButton(tr("立即连接"));
        connectNow->setObjectName(QStringLiteral("connectNowButton"));
        // Same rule as for the rows' connect buttons: no second attempt while one is running.
        connectNow->setEnabled(!m_state->isConnecting());
        connect(connectNow, &QPushButton::clicked, m_state, [this] { m_state->quickConnect(); });
        m_buttons->addWidget(close);
        m_buttons->addWidget(connectNow);
    } else {
        auto* add =
            textButton(tr("新建账户"), QStringLiteral("newAccountButton"), QStringLiteral("add"));
        connect(add, &QPushButton::clicked, m_state, &AccountManagerDialogState::openAccountForm);
        m_buttons->addWidget(add);
        m_buttons->addWidget(close);
    }
    // Shown now rather than on the layout's deferred show, so the view is
    // complete (and focusable) as soon as it is rebuilt.
    for (int i = 0; i < m_buttons->count(); ++i) {
        if (QWidget* button = m_buttons->itemAt(i)->widget())
            button->show();
    }
}

// With neither flag set it does nothing, as the saved view shows no input field.
void AccountManagerDialog::onReturnPressed() {
    // Enter in a field runs the view's main action.
    if (m_state->showNewAccountForm)
        m_state->saveAccount();
    else if (m_state->showQuickConnect)
        m_state->quickConnect();
}
