#pragma once

#include <QPointer>
#include <QWidget>

class TerminalProvider;
class TerminalScreenState;

// The main screen of one session model: lays out what its state object
// builds from the screen's parts, and owns it.
class TerminalScreen : public QWidget {
    Q_OBJECT

public:
    // The screen of `model`, which must outlive it.
    TerminalScreen(TerminalProvider* model, QWidget* parent);
    ~TerminalScreen() override;

    TerminalScreenState* state() const { return m_state; }

    // The app bar and the toolbar, which a window of several areas may show
    // elsewhere (it takes them with setParent); the screen still owns them,
    // and their keys still work. `takeBackBars` puts them back on top.
    QWidget* bars() const;
    void takeBackBars();
    bool hasOwnBars() const;

private:
    TerminalScreenState* m_state = nullptr; // child QObject
};
