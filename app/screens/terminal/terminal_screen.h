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
    // Takes its model from the surrounding ProviderScope once placed inside
    // one; goes with ProviderScope.
    explicit TerminalScreen(QWidget* parent = nullptr);
    ~TerminalScreen() override;

    // Null until the screen has its model.
    TerminalScreenState* state() const { return m_state; }

protected:
    bool event(QEvent* event) override;

private:
    void showModel(TerminalProvider* model);

    TerminalScreenState* m_state = nullptr; // child QObject
    bool m_looksForModel = false;
};
