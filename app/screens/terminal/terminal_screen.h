#pragma once

#include <QWidget>
#include <memory>

class TerminalScreenState;

// The main screen: lays out what its state object builds and owns it.
class TerminalScreen : public QWidget {
    Q_OBJECT

public:
    explicit TerminalScreen(QWidget* parent = nullptr);
    ~TerminalScreen() override;

    TerminalScreenState* state() const { return m_state; }

private:
    TerminalScreenState* m_state = nullptr;  // child QObject
};
