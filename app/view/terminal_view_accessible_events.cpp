#include "view/terminal_view_accessible_events.h"

#include <QAccessible>

#include "providers/terminal_provider.h"
#include "view/terminal_view.h"

namespace {

using TextEdit = TerminalProvider::TextEdit;

// Where the text an edit inserted lies once the later edits are made; none
// when a later edit changed it.
std::optional<qsizetype> settledPosition(qsizetype position, qsizetype length,
                                         const QList<TextEdit>& edits, qsizetype later) {
    for (qsizetype i = later; i < edits.size(); ++i) {
        const TextEdit& edit = edits[i];
        if (edit.position >= position + length)
            continue;
        if (edit.position + edit.removed > position)
            return std::nullopt;
        position += edit.inserted - edit.removed;
    }
    return position;
}

// The removed text is gone from the model; its length is what readers need to
// keep their offsets, so it is stood in for by blanks.
QString removedStandIn(qsizetype length) {
    return QString(length, QLatin1Char(' '));
}

} // namespace

TerminalViewAccessibleEvents::TerminalViewAccessibleEvents(TerminalView* view,
                                                           TerminalProvider* model)
    : QObject(view), m_view(view), m_model(model) {
    setObjectName(QStringLiteral("accessibleEvents"));
    if (m_model) {
        m_revision = m_model->textRevision();
        m_length = m_model->terminalContent().size();
        m_cursor = m_model->cursorOffset();
        connect(m_model, &TerminalProvider::changed, this,
                &TerminalViewAccessibleEvents::onModelChanged);
    }
    connect(view, &TerminalView::selectionChanged, this,
            &TerminalViewAccessibleEvents::onSelectionChanged);
}

TerminalViewAccessibleEvents* TerminalViewAccessibleEvents::attach(TerminalView* view,
                                                                   TerminalProvider* model) {
    if (auto* existing =
            view->findChild<TerminalViewAccessibleEvents*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TerminalViewAccessibleEvents(view, model);
}

QList<TerminalViewAccessibleEvents::Change>
TerminalViewAccessibleEvents::changes(const QList<TextEdit>& edits, QStringView text) {
    QList<Change> result;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const TextEdit& edit = edits[i];
        if (edit.removed > 0)
            result.append({false, edit.position, removedStandIn(edit.removed)});
        if (edit.inserted > 0) {
            const auto at = settledPosition(edit.position, edit.inserted, edits, i + 1);
            result.append(
                {true, edit.position,
                 at ? text.mid(*at, edit.inserted).toString() : removedStandIn(edit.inserted)});
        }
    }
    return result;
}

void TerminalViewAccessibleEvents::onModelChanged() {
    if (!m_model)
        return;
    const QString& text = m_model->terminalContent();
    const quint64 revision = m_model->textRevision();
    const qsizetype cursor = m_model->cursorOffset();
    // Nothing to build while no assistive technology listens.
    const bool active = QAccessible::isActive();
    if (active && revision != m_revision) {
        if (const auto edits = m_model->editsSince(m_revision)) {
            for (const Change& change : changes(*edits, text)) {
                if (change.inserted) {
                    QAccessibleTextInsertEvent inserted(m_view, int(change.position), change.text);
                    QAccessible::updateAccessibility(&inserted);
                } else {
                    QAccessibleTextRemoveEvent removed(m_view, int(change.position), change.text);
                    QAccessible::updateAccessibility(&removed);
                }
            }
        } else {
            // The journal no longer reaches back: the whole text is new.
            QAccessibleTextRemoveEvent removed(m_view, 0, removedStandIn(m_length));
            QAccessible::updateAccessibility(&removed);
            QAccessibleTextInsertEvent inserted(m_view, 0, text);
            QAccessible::updateAccessibility(&inserted);
        }
    }
    if (active && cursor != m_cursor) {
        QAccessibleTextCursorEvent moved(m_view, int(cursor));
        QAccessible::updateAccessibility(&moved);
    }
    m_revision = revision;
    m_length = text.size();
    m_cursor = cursor;
}

void TerminalViewAccessibleEvents::onSelectionChanged() {
    if (!QAccessible::isActive())
        return;
    const auto selection = m_view->selection();
    const qsizetype cursor = m_model ? m_model->cursorOffset() : 0;
    const qsizetype start = selection ? std::min(selection->first, selection->second) : cursor;
    const qsizetype end = selection ? std::max(selection->first, selection->second) : cursor;
    QAccessibleTextSelectionEvent changed(m_view, int(start), int(end));
    QAccessible::updateAccessibility(&changed);
}
