#include "providers/terminal_provider.h"

void TerminalProvider::setScrollbackLimit(qsizetype lines, qsizetype bytes) {
    m_buffer.setLimit(lines, bytes);
    // A lowered limit applies at once, through the one notification.
    if (m_buffer.isOverLimit())
        notify();
}
