/*
 * Shows a message box without blocking the event loop: the coroutine sleeps until the box
 * finishes, then reports the choice.
 */
#include "screens/terminal/parts/link_confirmation.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPushButton>

#include "view/link_check.h"

// Both parameters are taken by value, because a reference could dangle once the coroutine is
// suspended.
QCoro::Task<bool> LinkConfirmation::ask(QPointer<QWidget> parent, QString target) {
    if (!parent)
        co_return false;
    auto* box = new QMessageBox(parent->window());
    box->setObjectName(objectName);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(tr("打开链接"));
    box->setText(tr("这个链接显示的文字与它实际打开的地址不符，或者地址含有需要留意的部分。"
                    "它将打开："));
    // The whole target, wrapped rather than cut, so nothing hides past an edge.
    box->setInformativeText(LinkCheck::readableTarget(target));
    box->setTextFormat(Qt::PlainText);
    QPushButton* open = box->addButton(tr("打开"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("openLinkButton"));
    QPushButton* cancel = box->addButton(tr("取消"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelLinkButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QPointer<QMessageBox> guard(box);
    box->open();
    co_await qCoro(box, &QDialog::finished);
    // The box belongs to the window and may be destroyed with it during the wait, so the guard is
    // tested before `box` is touched again.
    if (!guard)
        co_return false;
    const bool chosen = box->clickedButton() == open;
    box->deleteLater();
    co_return chosen&& parent;
}
