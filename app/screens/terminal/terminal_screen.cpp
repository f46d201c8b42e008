#include "screens/terminal/terminal_screen.h"

#include <QBoxLayout>

#include "screens/terminal/terminal_screen_state.h"

TerminalScreen::TerminalScreen(TerminalProvider* model, QWidget* parent)
    : QWidget(parent), m_state(new TerminalScreenState(this, model)) {}

// The bars go first, wherever they are shown, then the state, while the
// screen's widgets are still whole, so that nothing it owns reaches into a
// half-destroyed screen.
TerminalScreen::~TerminalScreen() {
    delete bars();
    delete m_state;
    m_state = nullptr;
}

QWidget* TerminalScreen::bars() const {
    return m_state ? m_state->barsBox() : nullptr;
}

void TerminalScreen::takeBackBars() {
    QWidget* box = bars();
    auto* column = qobject_cast<QBoxLayout*>(layout());
    if (!box || !column || hasOwnBars())
        return;
    column->insertWidget(0, box);
    box->show();
}

bool TerminalScreen::hasOwnBars() const {
    const QWidget* box = bars();
    return box && box->parentWidget() == this;
}
