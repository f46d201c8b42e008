#pragma once

#include <QPointer>
#include <QWidget>

class TerminalProvider;
class TerminalScreenState;

// The main screen of one session model: lays out what its state object
// builds from the screen's parts, and owns it. The app bar and the toolbar
// are the window's, above its work areas.
class TerminalScreen : public QWidget {
    Q_OBJECT

public:
    // The screen of `model`, which must outlive it.
    TerminalScreen(TerminalProvider* model, QWidget* parent);
    ~TerminalScreen() override;

    TerminalScreenState* state() const { return m_state; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TerminalScreenState* m_state = nullptr; // child QObject
};
