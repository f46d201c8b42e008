#pragma once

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

private:
    TerminalScreenState* m_state = nullptr; // child QObject
};
