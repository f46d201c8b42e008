/*
 * Builds the screen's commands from one table and keeps them in an array indexed by the command's
 * enum value. definition() gives a command's texts and keys; the constructor turns each entry into
 * a QAction owned by the map and adds those of Screen scope to the screen widget. What changes
 * afterwards is who holds F3 and F6: setFindOpen and setRecordPanelShown pass these between a
 * command and a numbered shortcut, reading the keys from the table again. Tooltips take no part in
 * that and stay as first made.
 */
#include "actions/key_map.h"

#include <QAction>
#include <QWidget>

#include "actions/command_action.h"

namespace {

// Where a command's keys work.
enum class Scope {
    Screen,  // anywhere inside the screen
    FindBar, // inside the find bar (added there by the find part)
    Button,  // no key: a button or a menu runs it
};

struct Definition {
    QString objectName;
    QString text;
    QString icon;
    QList<QKeySequence> keys;
    Scope scope = Scope::Screen;
    // Passed to setAutoRepeat: true lets a held key fire the command repeatedly. Entries that give
    // no value fire once per press.
    bool autoRepeat = false;
};

QKeySequence chord(QKeyCombination keys) {
    return QKeySequence(keys);
}

// The one table of commands. Texts are translated when the map is made.
Definition definition(KeyMap::Command command) {
    using C = KeyMap::Command;
    // The numbered shortcuts are computed, not listed. RunShortcut1 is 26, so command 31 gives
    // index 5: object name shortcutKey6 and key F1 + 5, which is F6. Copy is 0 and gives -26, so
    // it goes on to the switch.
    const int index = int(command) - int(C::RunShortcut1);
    if (index >= 0 && index < KeyMap::shortcutKeyCount) {
        return {QStringLiteral("shortcutKey%1").arg(index + 1),
                KeyMap::tr("快捷指令 %1").arg(index + 1),
                QStringLiteral("flash_on"),
                {chord(Qt::Key(Qt::Key_F1 + index))}};
    }
    switch (command) {
    // On macOS Qt::CTRL is the Command key and Qt::META is Control, so listing both lets either
    // one work there. The Qt::CTRL chord comes first and is the one shown.
    case C::Copy:
        return {QStringLiteral("copyTerminalSelection"),
                KeyMap::tr("复制"),
                QStringLiteral("content_copy"),
                {chord(Qt::CTRL | Qt::Key_C), chord(Qt::META | Qt::Key_C)},
                Scope::Screen,
                true};
    case C::Paste:
        return {QStringLiteral("paste"),
                KeyMap::tr("粘贴"),
                QStringLiteral("content_paste"),
                {chord(Qt::CTRL | Qt::Key_V), chord(Qt::META | Qt::Key_V)},
                Scope::Screen,
                true};
    case C::SelectAll:
        return {QStringLiteral("selectAllAction"),
                KeyMap::tr("全选"),
                QStringLiteral("select_all"),
                {chord(Qt::CTRL | Qt::Key_A), chord(Qt::META | Qt::Key_A)}};
    case C::Find:
        return {QStringLiteral("findAction"),
                KeyMap::tr("查找"),
                QStringLiteral("search"),
                {chord(Qt::CTRL | Qt::Key_F)}};
    // F3 also belongs to numbered shortcut 3, so this entry names the key the command may have,
    // not one it holds at all times; setFindOpen decides.
    case C::FindNext:
        return {QStringLiteral("findNextAction"),
                KeyMap::tr("下一个"),
                QStringLiteral("keyboard_arrow_down"),
                {chord(Qt::Key_F3)},
                Scope::Screen,
                true};
    case C::FindPrevious:
        return {QStringLiteral("findPreviousAction"),
                KeyMap::tr("上一个"),
                QStringLiteral("keyboard_arrow_up"),
                {chord(Qt::SHIFT | Qt::Key_F3)},
                Scope::Screen,
                true};
    // With FindBar scope the constructor does not add this action to the screen, so Escape pressed
    // outside the find bar is not taken by it.
    case C::CloseFind:
        return {QStringLiteral("closeFindAction"),
                KeyMap::tr("关闭"),
                QStringLiteral("close"),
                {chord(Qt::Key_Escape)},
                Scope::FindBar};
    case C::SaveScreen:
        return {QStringLiteral("saveScreenAction"),
                KeyMap::tr("保存屏幕"),
                QStringLiteral("save"),
                {chord(Qt::CTRL | Qt::Key_S)}};
    case C::Print:
        return {QStringLiteral("printAction"),
                KeyMap::tr("打印"),
                QStringLiteral("print"),
                {chord(Qt::CTRL | Qt::Key_P)}};
    case C::History:
        return {QStringLiteral("historyAction"),
                KeyMap::tr("历史"),
                QStringLiteral("history"),
                {chord(Qt::CTRL | Qt::Key_H)}};
    case C::Shortcuts:
        return {QStringLiteral("shortcutAction"),
                KeyMap::tr("快捷"),
                QStringLiteral("flash_on"),
                {chord(Qt::CTRL | Qt::Key_K)}};
    case C::AiMode:
        return {QStringLiteral("aiModeAction"),
                QStringLiteral("AI"),
                QStringLiteral("psychology"),
                {chord(Qt::CTRL | Qt::Key_I)}};
    case C::Settings:
        return {QStringLiteral("settingsAction"),
                KeyMap::tr("AI 设置"),
                QStringLiteral("settings"),
                {chord(Qt::CTRL | Qt::Key_Comma)}};
    case C::Preferences:
        return {QStringLiteral("preferencesAction"),
                KeyMap::tr("首选项"),
                QStringLiteral("tune"),
                {chord(Qt::CTRL | Qt::ALT | Qt::Key_S)}};
    case C::Accounts:
        return {QStringLiteral("accountsAction"),
                KeyMap::tr("账户管理"),
                QStringLiteral("account_circle"),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}};
    // The order counts: key() and the tooltip take the first chord, Ctrl+=.
    case C::ZoomIn:
        // Ctrl+= and Ctrl++ both, whichever the keyboard makes easier.
        return {QStringLiteral("zoomInAction"),
                KeyMap::tr("放大字体"),
                QStringLiteral("zoom_in"),
                {chord(Qt::CTRL | Qt::Key_Equal), chord(Qt::CTRL | Qt::Key_Plus)}};
    case C::ZoomOut:
        return {QStringLiteral("zoomOutAction"),
                KeyMap::tr("缩小字体"),
                QStringLiteral("zoom_out"),
                {chord(Qt::CTRL | Qt::Key_Minus)}};
    case C::ZoomReset:
        return {QStringLiteral("zoomResetAction"),
                KeyMap::tr("默认字体大小"),
                QStringLiteral("text_fields"),
                {chord(Qt::CTRL | Qt::Key_0)}};
    // An empty key list gives a tooltip of the bare text, and key() returns an empty sequence.
    case C::Clear:
        return {QStringLiteral("clearAction"),
                KeyMap::tr("清屏"),
                QStringLiteral("clear_all"),
                {},
                Scope::Button};
    // The empty icon name makes makeCommandAction skip the icon, so the action's icon stays null.
    case C::Prompt:
        return {
            QStringLiteral("promptAction"), KeyMap::tr("新提示符"), QString(), {}, Scope::Button};
    case C::NewLine:
        return {QStringLiteral("newlineAction"),
                KeyMap::tr("换行"),
                QStringLiteral("keyboard_return"),
                {},
                Scope::Button};
    case C::Send:
        return {QStringLiteral("sendAction"),
                KeyMap::tr("发送"),
                QStringLiteral("send"),
                {},
                Scope::Button};
    case C::RecordPanel:
        return {QStringLiteral("recordPanelAction"),
                KeyMap::tr("记录面板"),
                QStringLiteral("receipt_long"),
                {chord(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}};
    // F6 is shared with numbered shortcut 6; setRecordPanelShown decides which of the two has it.
    case C::SwitchPane:
        return {QStringLiteral("switchPaneAction"),
                KeyMap::tr("切换终端与记录面板"),
                QStringLiteral("vertical_split"),
                {chord(Qt::Key_F6)}};
    case C::PreviousCode:
        return {QStringLiteral("previousCodeAction"),
                KeyMap::tr("上一个代码"),
                QStringLiteral("keyboard_arrow_up"),
                {chord(Qt::ALT | Qt::Key_Up)},
                Scope::Screen,
                true};
    case C::NextCode:
        return {QStringLiteral("nextCodeAction"),
                KeyMap::tr("下一个代码"),
                QStringLiteral("keyboard_arrow_down"),
                {chord(Qt::ALT | Qt::Key_Down)},
                Scope::Screen,
                true};
    // A command added to the enum without a case above lands here and gets an action with no name,
    // text or keys.
    default:
        return {};
    }
}

} // namespace

// The loop must fill m_actions before the two setters run, as they look their actions up in it.
// With a null screen the actions are still made, but attached to no widget here.
KeyMap::KeyMap(QWidget* screen, QObject* parent) : QObject(parent) {
    for (int i = 0; i < commandCount; ++i) {
        const Definition def = definition(Command(i));
        QAction* action = makeCommandAction(def.objectName, def.text, def.icon, def.keys, this);
        action->setAutoRepeat(def.autoRepeat);
        m_actions[std::size_t(i)] = action;
        if (def.scope == Scope::Screen && screen)
            screen->addAction(action);
    }
    // After the loop F3 and F6 each sit on two actions, which Qt treats as ambiguous and triggers
    // neither. Starting with the find bar closed and the panel hidden gives F3 to shortcut 3 and
    // F6 to shortcut 6.
    setFindOpen(false);
    setRecordPanelShown(false);
}

void KeyMap::setRecordPanelShown(bool shown) {
    action(Command::SwitchPane)
        ->setShortcuts(shown ? keys(Command::SwitchPane) : QList<QKeySequence>{});
    action(runShortcut(5))->setShortcuts(shown ? QList<QKeySequence>{} : keys(runShortcut(5)));
}

void KeyMap::setFindOpen(bool open) {
    m_findOpen = open;
    // One key, one command at a time: the key moves between them.
    action(Command::FindNext)->setShortcuts(open ? keys(Command::FindNext) : QList<QKeySequence>{});
    action(Command::FindPrevious)
        ->setShortcuts(open ? keys(Command::FindPrevious) : QList<QKeySequence>{});
    // runShortcut counts from 0, so index 2 is the shortcut on F3.
    action(runShortcut(2))->setShortcuts(open ? QList<QKeySequence>{} : keys(runShortcut(2)));
}

QAction* KeyMap::menuItem(Command command, QObject* parent) const {
    return commandMenuItem(action(command), parent);
}

// Reads the table, not the live action: FindNext answers F3 even while the find bar is closed and
// its action has no key. The two setters depend on this to give keys back.
QList<QKeySequence> KeyMap::keys(Command command) {
    return definition(command).keys;
}

QKeySequence KeyMap::key(Command command) {
    const QList<QKeySequence> all = keys(command);
    return all.isEmpty() ? QKeySequence() : all.first();
}

QString KeyMap::keyText(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}

QString KeyMap::withKey(const QString& text, const QKeySequence& key) {
    return textWithKey(text, key);
}

QString KeyMap::toolTip(Command command) const {
    return action(command)->toolTip();
}
