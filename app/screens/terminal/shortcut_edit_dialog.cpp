#include "screens/terminal/shortcut_edit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/common/modal_dialog.h"
#include "style/fonts.h"

namespace {

// Caption and field are created without a parent; adding them to a layout already installed on the
// form makes the form their owner.
QLineEdit* addField(QVBoxLayout* layout, const QString& label, const QString& hint,
                    const QString& text, const QString& name) {
    auto* caption = new QLabel(label);
    caption->setProperty("fieldLabel", true);
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return field;
}

} // namespace

ShortcutEditDialog::ShortcutEditDialog(std::optional<qsizetype> editIndex, const QString& label,
                                       const QString& cmd, QWidget* parent)
    : QWidget(parent), m_editIndex(editIndex) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_labelController =
        addField(layout, tr("显示名称"), tr("例如：IG (清屏)"), label, QStringLiteral("label"));
    layout->addSpacing(10);
    m_cmdController = addField(layout, tr("指令内容"), tr("例如：IG"), cmd, QStringLiteral("cmd"));
    m_cmdController->setFont(Fonts::terminalFont(14));
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("取消"));
    cancel->setFlat(true);
    auto* save = new QPushButton(tr("保存"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // The dialog is looked up at the click, since the form is constructed before it is put into
    // one.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ModalDialog* dialog = ModalDialog::of(this))
            dialog->dismiss();
    });
    connect(save, &QPushButton::clicked, this, &ShortcutEditDialog::saveRequested);
    connect(m_labelController, &QLineEdit::returnPressed, this, &ShortcutEditDialog::saveRequested);
    connect(m_cmdController, &QLineEdit::returnPressed, this, &ShortcutEditDialog::saveRequested);
    setMinimumWidth(360);
}

QString ShortcutEditDialog::title() const {
    // The presence of an index decides, not its value, so index 0 counts as editing.
    return m_editIndex ? tr("编辑快捷指令") : tr("新增快捷指令");
}
