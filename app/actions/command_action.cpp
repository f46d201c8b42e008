/*
 * Makes a command's QAction, and menu items that trigger it. The parent passed in just owns the
 * action: its keys do nothing until the action is added to a widget, and then work while the focus
 * is in that widget or its children.
 */
#include "actions/command_action.h"

#include <QAction>

#include "style/icons.h"
#include "style/theme.h"

namespace {
constexpr int kIconSize = 16;
} // namespace

QString textWithKey(const QString& text, const QKeySequence& key) {
    return QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

QAction* makeCommandAction(const QString& objectName, const QString& text, const QString& icon,
                           const QList<QKeySequence>& keys, QObject* parent) {
    auto* action = new QAction(parent);
    action->setObjectName(objectName);
    action->setText(text);
    // Kept beside the icon so that a button can draw the same icon in another colour or size.
    action->setProperty("iconName", icon);
    if (!icon.isEmpty())
        action->setIcon(Icons::icon(icon, Theme::color(Theme::onSurface), kIconSize));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setToolTip(keys.isEmpty() ? text : textWithKey(text, keys.first()));
    return action;
}

QAction* commandMenuItem(QAction* command, QObject* parent) {
    auto* item = new QAction(command->icon(), command->text(), parent);
    item->setObjectName(command->objectName() + QStringLiteral("Item"));
    QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
    return item;
}
