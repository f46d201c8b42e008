#include "providers/terminal_provider.h"

void TerminalProvider::setScrollbackLimit(qsizetype lines, qsizetype bytes) {
    if (lines == m_buffer.lineLimit() && bytes == m_buffer.byteLimit())
        return;
    m_buffer.setLimit(lines, bytes);
    // A lowered limit applies at once, through the one notification, which
    // also tells observers of the new limit.
    notify();
}
