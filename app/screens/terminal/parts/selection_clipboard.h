#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>

class KeyMap;
class QWidget;
class TerminalFocus;
class TerminalProvider;
class TerminalView;

// The selection in the terminal view and what it feeds: copy, paste, select
// all and the right-click menu.
class SelectionClipboard : public QObject {
    Q_OBJECT

public:
    // Carries out the key map's copy, paste and select-all commands.
    SelectionClipboard(TerminalProvider* model, TerminalView* view, QWidget* screen, KeyMap* keys,
                       TerminalFocus* focus, QObject* parent);

    bool hasTerminalSelection() const { return m_hasTerminalSelection; }
    void onTerminalTextSelectionChanged();
    void onTerminalClearedSyncSelection();
    void copyTerminalSelectionToClipboard(TerminalProvider* sessionModel);
    // Reads the clipboard as plain text and inserts non-empty text at the
    // cursor, then gives the focus back.
    QCoro::Task<void> pasteFromClipboard();
    // Selects the whole screen text; Ctrl+C copies it.
    void selectAllTerminalText();
    QCoro::Task<void> showContextMenu(QPoint position, TerminalProvider* sessionModel);
    // Typing goes to the cursor, as in a terminal; the selection ends.
    void endSelectionForTyping();

signals:
    // hasTerminalSelection changed.
    void changed();

private:
    void setHasSelection(bool present);

    QPointer<TerminalProvider> m_model;
    QPointer<TerminalView> m_view;
    QPointer<QWidget> m_screen;
    KeyMap* m_keys;
    TerminalFocus* m_focus;
    bool m_hasTerminalSelection = false;
};
