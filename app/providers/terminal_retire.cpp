#include "providers/terminal_provider.h"

void TerminalProvider::retire() {
    if (m_retired)
        return;
    m_retired = true;
    // A placed proposal goes as Esc would drop it; nothing places the next.
    if (m_assistant.drop())
        notify();
}
