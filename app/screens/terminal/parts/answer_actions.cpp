/*
 * Connects the terminal view's requests and two keyboard commands to the model, then returns the
 * keyboard focus to the terminal. The constructor uses view and keys unchecked, so both must
 * exist; the model may vanish later, and the handlers then do nothing.
 */
#include "screens/terminal/parts/answer_actions.h"

#include <QAction>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/parts/answer_seats.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "view/terminal_view.h"

AnswerActions::AnswerActions(TerminalProvider* model, TerminalView* view, KeyMap* keys,
                             TerminalFocus* focus, QObject* parent)
    : QObject(parent), m_model(model), m_view(view), m_focus(focus),
      m_seats(AnswerSeats::of(model)) {
    // Hands over the current seats first, as the changed signal covers only later updates.
    view->setSeats(m_seats->value());
    connect(m_seats, &AnswerSeats::changed, view, &TerminalView::setSeats);
    connect(view, &TerminalView::entryRequested, this, &AnswerActions::place);
    connect(view, &TerminalView::insertRequested, this, [this](const QString& text) {
        if (!m_model)
            return;
        m_model->insertAtCursor(text);
        m_focus->ensureFocus();
    });
    // With view as the context object, the connection ends when the view is destroyed, so the
    // captured pointer cannot outlive it.
    connect(keys->action(KeyMap::Command::PreviousCode), &QAction::triggered, view,
            [view] { view->stepAction(-1); });
    connect(keys->action(KeyMap::Command::NextCode), &QAction::triggered, view,
            [view] { view->stepAction(1); });
}

void AnswerActions::place(const QString& entry) {
    if (!m_model || entry.isEmpty())
        return;
    m_model->placeEntry(entry);
    m_focus->ensureFocus();
}
