/*
 * Ties a screen to the model it shows and takes both down in a fixed order.
 */
#include "workspace/workspace.h"

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_screen.h"

Workspace::Workspace(std::unique_ptr<TerminalProvider> model, QWidget* screenParent,
                     QObject* parent)
    : QObject(parent), m_model(std::move(model)),
      m_screen(new TerminalScreen(m_model.get(), screenParent)) {}

Workspace::~Workspace() {
    // If screenParent has already deleted the screen, the QPointer is null and this delete does
    // nothing.
    delete m_screen.data();
    m_model.reset();
}

TerminalScreen* Workspace::screen() const {
    return m_screen.data();
}
