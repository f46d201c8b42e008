#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

class KeyMap;
class QWidget;
class TerminalFocus;
class TerminalProvider;

// Saving the screen text to a file the user picks (Ctrl+S).
class ScreenSave : public QObject {
    Q_OBJECT

public:
    // Carries out the key map's save command.
    ScreenSave(TerminalProvider* model, QWidget* screen, KeyMap* keys, TerminalFocus* focus,
               QObject* parent);

    // Asks where to save the screen text and writes it as UTF-8, off the UI thread.
    QCoro::Task<void> saveScreen();
    // Where the save dialog starts: sablo-YYYYMMDD-HHMM.txt in the documents folder.
    static QString defaultSavePath(const QDateTime& now);

private:
    QPointer<TerminalProvider> m_model;
    QPointer<QWidget> m_screen;
    TerminalFocus* m_focus;
};
