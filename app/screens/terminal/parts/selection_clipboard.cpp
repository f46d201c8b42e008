/*
 * Ties the view's selection to the clipboard commands, the context menu and the cursor. Selection
 * signals from the view set one flag, and that flag decides whether Copy is enabled, whether the
 * cursor bar shows and whether the menu offers Copy. The menu takes its items from the key map, so
 * a choice there reaches the same handlers as the shortcut. Paste, select all and a plain click
 * finish by giving the focus back to the terminal.
 */
#include "screens/terminal/parts/selection_clipboard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <chrono>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/terminal_view.h"

namespace {
constexpr std::chrono::milliseconds kCopyNoticeDuration{2000};
} // namespace

SelectionClipboard::SelectionClipboard(TerminalProvider* model, TerminalView* view, QWidget* screen,
                                       KeyMap* keys, TerminalFocus* focus, QObject* parent)
    : QObject(parent), m_model(model), m_view(view), m_screen(screen), m_keys(keys),
      m_focus(focus) {
    using C = KeyMap::Command;
    connect(keys->action(C::Copy), &QAction::triggered, this,
            [this] { copyTerminalSelectionToClipboard(m_model); });
    // setHasSelection acts only on a change, so the starting state of Copy here, and of the cursor
    // bar below, is set directly.
    keys->action(C::Copy)->setEnabled(false);
    connect(keys->action(C::Paste), &QAction::triggered, this, [this] { pasteFromClipboard(); });
    connect(keys->action(C::SelectAll), &QAction::triggered, this,
            &SelectionClipboard::selectAllTerminalText);
    connect(view, &TerminalView::selectionChanged, this,
            &SelectionClipboard::onTerminalTextSelectionChanged);
    connect(view, &TerminalView::secondaryReleased, this,
            [this](QPoint globalPosition) { showContextMenu(globalPosition, m_model); });
    view->setCursorBarVisible(true);
}

void SelectionClipboard::setHasSelection(bool present) {
    // Dragging a selection from three characters to ten passes here many times; the signal and the
    // updates happen only when a selection appears or vanishes.
    if (present == m_hasTerminalSelection)
        return;
    m_hasTerminalSelection = present;
    if (m_view)
        m_view->setCursorBarVisible(!present);
    m_keys->action(KeyMap::Command::Copy)->setEnabled(present);
    emit changed();
}

void SelectionClipboard::onTerminalTextSelectionChanged() {
    if (!m_view)
        return;
    const auto selection = m_view->selection();
    // Equal ends count as no selection: (5, 5) is a mere position, while (5, 9) and (9, 5) both
    // select four characters.
    setHasSelection(selection && selection->first != selection->second);
    if (selection && selection->first == selection->second && m_model) {
        // A click without a drag places the cursor.
        m_model->setCursorOffset(selection->first);
        m_focus->restartCursorBlink();
        m_focus->ensureFocus();
    }
}

void SelectionClipboard::endSelectionForTyping() {
    // This also drops a selection with equal ends, such as a click leaves, for which the flag is
    // false.
    if (m_view && m_view->selection())
        m_view->clearSelection();
}

void SelectionClipboard::copyTerminalSelectionToClipboard(TerminalProvider* sessionModel) {
    if (!m_view || !sessionModel)
        return;
    const auto selection = m_view->selection();
    if (!selection)
        return;
    const QString& content = sessionModel->terminalContent();
    // Offsets are held within the present text, which may have become shorter since the selection
    // was made. With 100 characters, a selection of (120, 80) copies 80 to 100, and (120, 110)
    // shrinks to nothing.
    const auto limit = [&content](qsizetype offset) {
        return std::clamp<qsizetype>(offset, 0, content.size());
    };
    // A selection dragged backwards is copied like the same one made forwards.
    const qsizetype start = std::min(limit(selection->first), limit(selection->second));
    const qsizetype end = std::max(limit(selection->first), limit(selection->second));
    // Returning here leaves the clipboard's earlier content in place.
    if (start >= end)
        return;
    QGuiApplication::clipboard()->setText(content.mid(start, end - start));
    if (m_screen)
        SnackBar::show(m_screen, tr("已复制选中内容"), std::nullopt, kCopyNoticeDuration);
}

QCoro::Task<void> SelectionClipboard::showContextMenu(QPoint position,
                                                      TerminalProvider* sessionModel) {
    if (!m_screen || !sessionModel)
        co_return;
    // The menu is a child of the screen, so it goes with the screen if it is still open then.
    auto* menu = new QMenu(m_screen);
    menu->setObjectName(QStringLiteral("terminalContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The items are the key map's commands; the menu decides which it offers.
    using C = KeyMap::Command;
    if (m_hasTerminalSelection)
        menu->addAction(m_keys->menuItem(C::Copy, menu));
    QAction* paste = m_keys->menuItem(C::Paste, menu);
    // Enabled states are set once, from the model as it is when the menu opens.
    paste->setEnabled(sessionModel->isConnected());
    menu->addAction(paste);
    QAction* selectAll = m_keys->menuItem(C::SelectAll, menu);
    selectAll->setEnabled(!sessionModel->terminalContent().isEmpty());
    menu->addAction(selectAll);
    // Prints the selection, or the whole screen without one.
    QAction* print = m_keys->menuItem(C::Print, menu);
    print->setEnabled(!sessionModel->terminalContent().isEmpty());
    menu->addAction(print);
    // The menu does not block: a chosen item triggers its command, and
    // closing without a choice simply deletes the menu.
    menu->popup(position);
}

void SelectionClipboard::selectAllTerminalText() {
    if (m_view)
        m_view->selectAll();
    m_focus->ensureFocus();
}

void SelectionClipboard::onTerminalClearedSyncSelection() {
    if (m_view) {
        m_view->clearSelection();
        // Shown explicitly, because setHasSelection(false) returns early and leaves the bar alone
        // when the flag is already false.
        m_view->setCursorBarVisible(true);
    }
    setHasSelection(false);
    m_focus->ensureFocus();
}

// Nothing is awaited here, so the insertion is done by the time the call returns.
QCoro::Task<void> SelectionClipboard::pasteFromClipboard() {
    // QClipboard answers at once; the insertion goes to the cursor as it is now.
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard holding only an image also gives an empty text, and nothing is inserted.
    if (text.isEmpty() || !m_model)
        co_return;
    m_model->insertAtCursor(text);
    m_focus->ensureFocus();
}
