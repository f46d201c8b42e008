/*
 * Turns a table of area commands into QActions and adds those with keys to the window. The
 * constructor counts through the command values from 0, asks definition() for each row, has
 * makeCommandAction() build the action and stores it in m_actions at the command's own number.
 * action() indexes the array by that number, so the enum must stay without gaps from 0. menuItem()
 * and toolTip() read the finished actions, while the static keys() goes back to the table and
 * needs no object.
 */
#include "actions/area_key_map.h"

#include <QAction>
#include <QWidget>

#include "actions/command_action.h"

namespace {

struct Definition {
    QString objectName;
    QString text;
    QString icon;
    QList<QKeySequence> keys;
};

QKeySequence chord(QKeyCombination keys) {
    return QKeySequence(keys);
}

// The one table of the area commands. Texts are translated when the map is made.
Definition definition(AreaKeyMap::Command command) {
    using C = AreaKeyMap::Command;
    // SelectArea1 is 11, so command 13 gives index 2: the name selectArea3 and the keys Alt+3.
    // Commands listed before SelectArea1 give a negative index and go on to the switch. Key_1 +
    // index counts on Qt's digit codes being consecutive; nine keys end at Key_9.
    const int index = int(command) - int(C::SelectArea1);
    if (index >= 0 && index < AreaKeyMap::selectKeyCount) {
        return {QStringLiteral("selectArea%1").arg(index + 1),
                AreaKeyMap::tr("区域 %1").arg(index + 1),
                QStringLiteral("tab"),
                {chord(Qt::ALT | Qt::Key(Qt::Key_1 + index))}};
    }
    switch (command) {
    case C::NewArea:
        return {QStringLiteral("newAreaAction"),
                AreaKeyMap::tr("新建区域"),
                QStringLiteral("add_box"),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}};
    case C::CloseArea:
        return {QStringLiteral("closeAreaAction"),
                AreaKeyMap::tr("关闭区域"),
                QStringLiteral("close"),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_W)}};
    case C::NextArea:
        return {QStringLiteral("nextAreaAction"),
                AreaKeyMap::tr("下一个区域"),
                QString(),
                {chord(Qt::CTRL | Qt::Key_Tab), chord(Qt::CTRL | Qt::Key_PageDown)}};
    case C::PreviousArea:
        // Shift+Tab arrives as Backtab on most platforms.
        return {QStringLiteral("previousAreaAction"),
                AreaKeyMap::tr("上一个区域"),
                QString(),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), chord(Qt::CTRL | Qt::Key_PageUp),
                 chord(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}};
    case C::MoveAreaLeft:
        return {QStringLiteral("moveAreaLeftAction"),
                AreaKeyMap::tr("区域左移"),
                QString(),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp)}};
    case C::MoveAreaRight:
        return {QStringLiteral("moveAreaRightAction"),
                AreaKeyMap::tr("区域右移"),
                QString(),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown)}};
    case C::SplitArea:
        return {QStringLiteral("splitAreaAction"),
                AreaKeyMap::tr("分屏"),
                QStringLiteral("vertical_split"),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}};
    case C::SplitLeftRight:
        return {QStringLiteral("splitLeftRightAction"),
                AreaKeyMap::tr("左右分屏"),
                QStringLiteral("vertical_split"),
                {}};
    case C::SplitTopBottom:
        return {QStringLiteral("splitTopBottomAction"),
                AreaKeyMap::tr("上下分屏"),
                QStringLiteral("horizontal_split"),
                {}};
    case C::Unsplit:
        return {
            QStringLiteral("unsplitAction"), AreaKeyMap::tr("取消分屏"), QStringLiteral("tab"), {}};
    case C::RenameArea:
        return {QStringLiteral("renameAreaAction"),
                AreaKeyMap::tr("重命名区域"),
                QStringLiteral("edit"),
                {}};
    // A command with neither a case nor a place in the range above gets an action with empty name,
    // text and keys.
    default:
        return {};
    }
}

} // namespace

AreaKeyMap::AreaKeyMap(QWidget* window, QObject* parent) : QObject(parent) {
    for (int i = 0; i < commandCount; ++i) {
        const Definition def = definition(Command(i));
        QAction* action = makeCommandAction(def.objectName, def.text, def.icon, def.keys, this);
        m_actions[std::size_t(i)] = action;
        // The keys work relative to a widget the action is added to, so without this step they
        // would do nothing. Commands with no keys stay off the window and run through trigger().
        if (window && !def.keys.isEmpty())
            window->addAction(action);
    }
}

QAction* AreaKeyMap::menuItem(Command command, QObject* parent) const {
    QAction* item = commandMenuItem(action(command), parent);
    // The enabled state is copied once and not followed afterwards, so an item suits a menu built
    // anew for each opening.
    item->setEnabled(action(command)->isEnabled());
    return item;
}

QList<QKeySequence> AreaKeyMap::keys(Command command) {
    return definition(command).keys;
}

QString AreaKeyMap::toolTip(Command command) const {
    return action(command)->toolTip();
}
