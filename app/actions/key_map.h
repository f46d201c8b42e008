#pragma once

// The main screen's one key map: every command is one QAction with its text,
// icon, keys and shortcut context, made here; buttons, menus and tooltips
// read it, and the parts connect to the actions they carry out.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <array>

class QAction;
class QWidget;

class KeyMap : public QObject {
    Q_OBJECT

public:
    enum class Command {
        Copy,
        Paste,
        SelectAll,
        Find,
        FindNext,
        FindPrevious,
        CloseFind,
        SaveScreen,
        Print,
        History,
        Shortcuts,
        AiMode,
        Settings,
        Preferences, // the program's preferences window
        Accounts,
        ZoomIn,
        ZoomOut,
        ZoomReset,
        Clear,
        Prompt,
        NewLine,
        Send,
        RecordPanel,  // the booking record beside the screen, shown or hidden
        SwitchPane,   // the keys between the terminal and the record panel
        PreviousCode, // steps to the previous link or code of the answer above the cursor
        NextCode,
        RunShortcut1, // F1; RunShortcut1 + i runs shortcut i + 1
        Last = RunShortcut1 + 11,
    };
    static constexpr int shortcutKeyCount = 12;
    static constexpr int commandCount = int(Command::Last) + 1;

    // The command that runs saved shortcut `index` (F1 = 0).
    static Command runShortcut(int index) { return Command(int(Command::RunShortcut1) + index); }

    // Makes every action; those of the screen are added to `screen`, so their
    // keys work while the focus is anywhere inside it.
    explicit KeyMap(QWidget* screen, QObject* parent = nullptr);

    QAction* action(Command command) const { return m_actions[std::size_t(command)]; }

    // F3 and Shift+F3 step through the matches while the find bar is open;
    // otherwise F3 runs shortcut 3 and Shift+F3 is free.
    void setFindOpen(bool open);
    bool isFindOpen() const { return m_findOpen; }

    // F6 moves the keys between the terminal and the record panel while the
    // panel is shown; otherwise F6 runs shortcut 6.
    void setRecordPanelShown(bool shown);

    // An item for a menu: the command's text and icon, triggering the
    // command; whether it is enabled is the menu's choice.
    QAction* menuItem(Command command, QObject* parent) const;

    // The keys of a command, the first one the one shown.
    static QList<QKeySequence> keys(Command command);
    static QKeySequence key(Command command);
    // The key as the platform writes it ("Ctrl+H").
    static QString keyText(const QKeySequence& key);
    // A tooltip that names its key: "历史 (Ctrl+H)".
    static QString withKey(const QString& text, const QKeySequence& key);
    // The command's text with its key, for the button that runs it.
    QString toolTip(Command command) const;

private:
    std::array<QAction*, commandCount> m_actions{};
    bool m_findOpen = false;
};
