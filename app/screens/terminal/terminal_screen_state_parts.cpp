/*
 * Forwards the screen state's operations to the part objects it holds: focus, selection, line
 * submission, sheets, view following and find. Each function makes one call and hands its
 * arguments and result through unchanged. The part pointers are dereferenced without a check, so
 * the parts must exist before these functions are called.
 */
#include "screens/terminal/terminal_screen_state.h"

#include "screens/terminal/parts/line_submit.h"
#include "screens/terminal/parts/screen_find.h"
#include "screens/terminal/parts/screen_save.h"
#include "screens/terminal/parts/screen_sheets.h"
#include "screens/terminal/parts/selection_clipboard.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/parts/view_follow.h"

// The operations tests and callers know by these names; the parts do the work.

void TerminalScreenState::ensureFocus() {
    m_focus->ensureFocus();
}

bool TerminalScreenState::hasTerminalSelection() const {
    return m_selection->hasTerminalSelection();
}

void TerminalScreenState::sendAiMessage() {
    m_submit->sendAiMessage();
}

void TerminalScreenState::submitLine() {
    m_submit->submitLine();
}

void TerminalScreenState::showShortcutDialog() {
    m_sheets->showShortcutDialog();
}

void TerminalScreenState::showHistoryDialog() {
    m_sheets->showHistoryDialog();
}

void TerminalScreenState::showConnectDialog() {
    m_sheets->showConnectDialog();
}

void TerminalScreenState::scrollCursorToComfort() {
    m_follow->scrollCursorToComfort();
}

void TerminalScreenState::doScrollCursorToComfort(double fraction) {
    m_follow->doScrollCursorToComfort(fraction);
}

void TerminalScreenState::scrollHorizontalToShowCursor() {
    m_follow->scrollHorizontalToShowCursor();
}

ScreenSearch* TerminalScreenState::screenSearch() const {
    return m_find->screenSearch();
}

FindBar* TerminalScreenState::findBar() const {
    return m_find->findBar();
}

// The zoom object is reached through the view-following part; it has no part of its own here.
TerminalZoom* TerminalScreenState::terminalZoom() const {
    return m_follow->terminalZoom();
}

// Called on the class, not through a part pointer like the others; the caller supplies the time.
QString TerminalScreenState::defaultSavePath(const QDateTime& now) {
    return ScreenSave::defaultSavePath(now);
}
