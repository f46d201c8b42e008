#pragma once

#include <QObject>
#include <QPointer>

class KeyMap;
class QWidget;
class TerminalFocus;
class TerminalProvider;
class SelectionClipboard;
class ViewFollow;

// Sending the line at the cursor: Enter and the send button take the one
// path, submitLine, in both modes. Also the toolbar's line commands (new
// prompt, line feed, clear).
class LineSubmit : public QObject {
    Q_OBJECT

public:
    LineSubmit(TerminalProvider* model, QWidget* screen, KeyMap* keys,
               SelectionClipboard* selection, TerminalFocus* focus, ViewFollow* follow,
               QObject* parent);

    // A placed proposal runs as a command; otherwise assistant mode asks the
    // assistant and the other mode sends the command line.
    void submitLine();
    // Sends the command line at the cursor unless it is still waiting for its answer.
    void sendCommandLine();
    // The request behind the prompt goes to the assistant.
    void sendAiMessage();
    // Shows the notice and returns true when the cursor's line is still pending.
    bool refuseIfLinePending();

private:
    QPointer<TerminalProvider> m_model;
    QPointer<QWidget> m_screen;
    SelectionClipboard* m_selection;
    TerminalFocus* m_focus;
    ViewFollow* m_follow;
};
