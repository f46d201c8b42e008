#pragma once

#include <QObject>
#include <QPointer>

class KeyMap;
class QWidget;
class TerminalFocus;
class TerminalProvider;
class ViewFollow;

// The sheets, dialogs and pages the screen opens: the shortcut and history
// sheets, the account manager, the AI settings page; and F1 to F12.
class ScreenSheets : public QObject {
    Q_OBJECT

public:
    // Carries out the key map's history, shortcuts, accounts, settings and
    // shortcut-key commands.
    ScreenSheets(TerminalProvider* model, QWidget* screen, KeyMap* keys, TerminalFocus* focus,
                 ViewFollow* follow, QObject* parent);

    void showShortcutDialog();
    void showHistoryDialog();
    void showConnectDialog();
    // Pushes the settings page above the terminal screen.
    void openSettings();
    // Runs saved shortcut `index` (F1 = 0) as a tap on its chip does.
    void runShortcutKey(int index);

    TerminalProvider* model() const;
    QWidget* screen() const;
    // ensureFocus after `delayMs`, if the screen is still there then.
    void returnFocusAfter(int delayMs);
    void scrollCursorToComfort();

private:
    QPointer<TerminalProvider> m_model;
    QPointer<QWidget> m_screen;
    TerminalFocus* m_focus;
    ViewFollow* m_follow;
};
