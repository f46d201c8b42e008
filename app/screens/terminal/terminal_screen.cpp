#include "screens/terminal/terminal_screen.h"

#include <QEvent>

#include "main/provider_scope.h"
#include "screens/terminal/terminal_screen_state.h"

TerminalScreen::TerminalScreen(TerminalProvider* model, QWidget* parent) : QWidget(parent) {
    showModel(model);
}

TerminalScreen::TerminalScreen(QWidget* parent) : QWidget(parent), m_looksForModel(true) {
    showModel(ProviderScope::of(this));
}

// The state goes first, while the screen's widgets are still whole, so that
// nothing it owns reaches into a half-destroyed screen.
TerminalScreen::~TerminalScreen() {
    delete m_state;
    m_state = nullptr;
}

void TerminalScreen::showModel(TerminalProvider* model) {
    if (m_state || !model)
        return;
    m_state = new TerminalScreenState(this, model);
}

bool TerminalScreen::event(QEvent* event) {
    // Created before it was placed inside its scope: built once it is there.
    if (m_looksForModel && !m_state &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        showModel(ProviderScope::of(this));
    return QWidget::event(event);
}
