#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class LineSubmit;
class TerminalProvider;
class SelectionClipboard;
class TerminalView;

// Typing in the terminal view: each key and each input-method commit becomes
// the model's edits within its own event (never deferred).
class KeyInput : public QObject {
    Q_OBJECT

public:
    // Becomes the view's key handler and takes its commits.
    KeyInput(TerminalProvider* model, TerminalView* view, SelectionClipboard* selection,
             LineSubmit* submit, QObject* parent);

    // False leaves the key to travel on (Tab, Escape without proposals).
    bool handleKeyEvent(QKeyEvent* event);
    // An input method's commit: the replaced range (relative to the cursor,
    // within its line) goes, then `text` is one insertion at the cursor.
    void commitInputMethodText(const QString& text, int replacementStart, int replacementLength);

private:
    // A move by columns may land inside a character; it goes to its start.
    void snapCursorToGrapheme();

    QPointer<TerminalProvider> m_model;
    SelectionClipboard* m_selection;
    LineSubmit* m_submit;
};
