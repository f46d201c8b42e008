/*
 * Presents one run of the terminal text to assistive technology. It keeps only the view and the
 * run's offset, and looks the run up again for each request for text, rectangle, state or press.
 * When no listed run starts at that offset, text and rectangle are empty, the state is invisible
 * and a press does nothing.
 */
#include "view/terminal_code_accessible.h"

#include "view/terminal_view.h"

namespace {

std::optional<TerminalView::RunHit> runOf(const TerminalView* view, qsizetype runStart) {
    if (!view)
        return std::nullopt;
    for (const TerminalView::RunHit& hit : view->actionsInSight()) {
        // Span starts count from their line, so the line's own offset is added: a span at 5 in a
        // line starting at 120 matches runStart 125.
        if (hit.lineStart + hit.span.start == runStart)
            return hit;
    }
    return std::nullopt;
}

} // namespace

TerminalCodeAccessible::TerminalCodeAccessible(TerminalView* view, qsizetype runStart)
    : m_view(view), m_runStart(runStart) {}

bool TerminalCodeAccessible::isValid() const {
    // The QPointer turns null when the view is destroyed, which makes this interface invalid
    // instead of leaving it with a dangling pointer.
    return m_view;
}

QObject* TerminalCodeAccessible::object() const {
    // No QObject stands behind a single run; parent() is what ties it to the view's interface.
    return nullptr;
}

QWindow* TerminalCodeAccessible::window() const {
    // The handle belongs to the top-level widget and can be null before its native window exists.
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TerminalCodeAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QAccessibleInterface* TerminalCodeAccessible::child(int) const {
    return nullptr;
}

int TerminalCodeAccessible::childCount() const {
    return 0;
}

int TerminalCodeAccessible::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QAccessibleInterface* TerminalCodeAccessible::childAt(int, int) const {
    return nullptr;
}

QString TerminalCodeAccessible::text(QAccessible::Text kind) const {
    const std::optional<TerminalView::RunHit> hit = runOf(m_view, m_runStart);
    if (!hit)
        return {};
    switch (kind) {
    case QAccessible::Name:
        return m_view->nameFor(*hit);
    case QAccessible::Description:
        // A link tells where it really goes; a code what it places.
        return hit->url.isEmpty() ? m_view->entryFor(*hit) : m_view->toolTipFor(*hit);
    case QAccessible::Value:
        return hit->text;
    default:
        return {};
    }
}

void TerminalCodeAccessible::setText(QAccessible::Text, const QString&) {}

QRect TerminalCodeAccessible::rect() const {
    const std::optional<TerminalView::RunHit> hit = runOf(m_view, m_runStart);
    return hit ? m_view->globalRect(hit->textRect) : QRect();
}

QAccessible::Role TerminalCodeAccessible::role() const {
    return QAccessible::Link;
}

QAccessible::State TerminalCodeAccessible::state() const {
    QAccessible::State state;
    state.linked = true;
    state.focusable = true;
    if (!m_view || !runOf(m_view, m_runStart))
        state.invisible = true;
    return state;
}

void* TerminalCodeAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The action interface is a second base class, so the cast has to adjust the pointer before it
    // becomes void*; a plain `this` would point at the wrong base.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList TerminalCodeAccessible::actionNames() const {
    return {pressAction()};
}

void TerminalCodeAccessible::doAction(const QString& actionName) {
    // Only the name offered by actionNames() is accepted; others are ignored.
    if (actionName != pressAction())
        return;
    if (const std::optional<TerminalView::RunHit> hit = runOf(m_view, m_runStart))
        m_view->activate(*hit);
}

QStringList TerminalCodeAccessible::keyBindingsForAction(const QString&) const {
    return {};
}
