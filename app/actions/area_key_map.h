#pragma once

// The window's commands for its work areas: every one a QAction with its
// text, icon and keys, made here and added to the window, so its keys work
// wherever the focus is in it; the area bar's buttons and menu read them.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <array>

class QAction;
class QWidget;

class AreaKeyMap : public QObject {
    Q_OBJECT

public:
    enum class Command {
        NewArea,
        CloseArea,
        NextArea,
        PreviousArea,
        MoveAreaLeft,
        MoveAreaRight,
        SplitArea, // side by side, then one above the other, then one again
        SplitLeftRight,
        SplitTopBottom,
        Unsplit,
        RenameArea,
        SelectArea1, // Alt+1; SelectArea1 + i brings area i + 1 to the front
        Last = SelectArea1 + 8,
    };
    static constexpr int selectKeyCount = 9;
    static constexpr int commandCount = int(Command::Last) + 1;

    static Command selectArea(int index) { return Command(int(Command::SelectArea1) + index); }

    explicit AreaKeyMap(QWidget* window, QObject* parent = nullptr);

    QAction* action(Command command) const { return m_actions[std::size_t(command)]; }
    // An item for a menu, triggering the command.
    QAction* menuItem(Command command, QObject* parent) const;

    static QList<QKeySequence> keys(Command command);
    // The command's text with its first key, for the button that runs it.
    QString toolTip(Command command) const;

private:
    std::array<QAction*, commandCount> m_actions{};
};
