#include "view/terminal_view_accessible_events.h"

#include <QAccessible>

#include "text/terminal_text_source.h"
#include "view/terminal_view.h"

namespace {

using TextEdit = TerminalBuffer::Edit;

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

// A removal that reaches into text inserted earlier in the same batch, as the
// scrollback limit cuts into a long answer, is merged with that insertion: a
// reader hears the answer's kept part only, never the dropped part or blanks
// for it. Edits wholly behind the removal are moved after it, in their order.
QList<TextEdit> merged(const QList<TextEdit>& edits) {
    QList<TextEdit> result;
    result.reserve(edits.size());
    for (TextEdit edit : edits) {
        if (edit.inserted != 0 || edit.removed == 0) {
            result.append(edit);
            continue;
        }
        QList<TextEdit> behind;
        while (!result.isEmpty()) {
            const TextEdit last = result.last();
            const qsizetype end = edit.position + edit.removed;
            if (last.position >= end) {
                behind.prepend({last.position - edit.removed, last.removed, last.inserted});
                result.removeLast();
                continue;
            }
            // From older text across into it; a Backspace over what was just
            // typed is still heard as such.
            const bool reachesInsertion = last.removed == 0 && last.inserted > 0 &&
                                          edit.position < last.position && last.position < end;
            if (!reachesInsertion)
                break;
            result.removeLast();
            const qsizetype insertedEnd = last.position + last.inserted;
            if (end < insertedEnd) {
                // Cut into its head: the old text in front goes, its tail comes.
                edit = {edit.position, last.position - edit.position, insertedEnd - end};
                break;
            }
            // All of it went again: what is left removes old text only.
            edit.removed -= last.inserted;
            if (edit.removed == 0)
                break;
        }
        if (edit.removed > 0 || edit.inserted > 0)
            result.append(edit);
        result.append(behind);
    }
    return result;
}

// Text no longer known is stood in for by blanks of its length, which is what
// readers need to keep their offsets.
QString standIn(qsizetype length) {
    return QString(length, QLatin1Char(' '));
}

// How far the kept excerpt reaches on each side of the cursor.
constexpr qsizetype kExcerptReach = 1024;

} // namespace

TerminalViewAccessibleEvents::TerminalViewAccessibleEvents(TerminalView* view)
    : QObject(view), m_view(view), m_source(view->textSource()) {
    setObjectName(QStringLiteral("accessibleEvents"));
    if (m_source) {
        const TerminalBuffer& buffer = m_source->buffer();
        m_revision = buffer.revision();
        m_length = buffer.size();
        m_caret = buffer.addMark(buffer.cursor(), TerminalBuffer::Gravity::StayBefore);
        m_excerpt = excerptAround(buffer.text(), buffer.cursor());
        connect(m_source, &TerminalTextSource::changed, this,
                &TerminalViewAccessibleEvents::onModelChanged);
    }
    connect(view, &TerminalView::selectionChanged, this,
            &TerminalViewAccessibleEvents::onSelectionChanged);
}

TerminalViewAccessibleEvents* TerminalViewAccessibleEvents::attach(TerminalView* view) {
    if (auto* existing =
            view->findChild<TerminalViewAccessibleEvents*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TerminalViewAccessibleEvents(view);
}

QList<TerminalViewAccessibleEvents::Change>
TerminalViewAccessibleEvents::changes(const QList<TextEdit>& journal, QStringView text,
                                      Excerpt before) {
    // The excerpt is carried through the edits so that each removal reads
    // the text it removed as it stood at that step; an edit it cannot follow
    // ends it.
    Excerpt excerpt = std::move(before);
    const auto lose = [&excerpt] { excerpt = {}; };
    const QList<TextEdit> edits = merged(journal);
    QList<Change> result;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const TextEdit& edit = edits[i];
        const qsizetype offset = edit.position - excerpt.start;
        const qsizetype removedEnd = edit.position + edit.removed;
        if (edit.removed > 0) {
            const bool known = offset >= 0 && offset + edit.removed <= excerpt.text.size();
            result.append({false, edit.position,
                           known ? excerpt.text.mid(offset, edit.removed) : standIn(edit.removed)});
            if (known)
                excerpt.text.remove(offset, edit.removed);
            else if (removedEnd <= excerpt.start)
                excerpt.start -= edit.removed;
            else if (edit.position < excerpt.start + excerpt.text.size())
                lose();
        }
        if (edit.inserted > 0) {
            const auto at = settledPosition(edit.position, edit.inserted, edits, i + 1);
            const QString inserted =
                at ? text.mid(*at, edit.inserted).toString() : standIn(edit.inserted);
            result.append({true, edit.position, inserted});
            if (edit.position < excerpt.start)
                excerpt.start += edit.inserted;
            else if (!at && edit.position < excerpt.start + excerpt.text.size())
                lose();
            else if (edit.position <= excerpt.start + excerpt.text.size())
                excerpt.text.insert(edit.position - excerpt.start, inserted);
        }
    }
    return result;
}

QList<TerminalViewAccessibleEvents::Change>
TerminalViewAccessibleEvents::changes(const QList<TextEdit>& edits, QStringView text) {
    return changes(edits, text, Excerpt{});
}

TerminalViewAccessibleEvents::Excerpt
TerminalViewAccessibleEvents::excerptAround(QStringView text, qsizetype cursor) {
    const qsizetype start = std::clamp<qsizetype>(cursor - kExcerptReach, 0, text.size());
    return {start, text.mid(start, 2 * kExcerptReach).toString()};
}

void TerminalViewAccessibleEvents::onModelChanged() {
    if (!m_source)
        return;
    const TerminalBuffer& buffer = m_source->buffer();
    const QString& text = buffer.text();
    const quint64 revision = buffer.revision();
    const qsizetype cursor = buffer.cursor();
    // Nothing to build while no assistive technology listens.
    const bool active = QAccessible::isActive();
    if (active && revision != m_revision) {
        if (const auto edits = buffer.editsSince(m_revision)) {
            for (const Change& change : changes(*edits, text, std::move(m_excerpt))) {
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
            QAccessibleTextRemoveEvent removed(m_view, 0, standIn(m_length));
            QAccessible::updateAccessibility(&removed);
            QAccessibleTextInsertEvent inserted(m_view, 0, text);
            QAccessible::updateAccessibility(&inserted);
        }
    }
    if (active && cursor != m_caret.offset()) {
        QAccessibleTextCursorEvent moved(m_view, int(cursor));
        QAccessible::updateAccessibility(&moved);
    }
    m_revision = revision;
    m_length = text.size();
    if (cursor != m_caret.offset())
        m_caret = buffer.addMark(cursor, TerminalBuffer::Gravity::StayBefore);
    // Kept only while someone listens; none leaves removed text unknown.
    m_excerpt = active ? excerptAround(text, cursor) : Excerpt{};
}

void TerminalViewAccessibleEvents::onSelectionChanged() {
    if (!QAccessible::isActive())
        return;
    const auto selection = m_view->selection();
    const qsizetype cursor = m_source ? m_source->buffer().cursor() : 0;
    const qsizetype start = selection ? std::min(selection->first, selection->second) : cursor;
    const qsizetype end = selection ? std::max(selection->first, selection->second) : cursor;
    QAccessibleTextSelectionEvent changed(m_view, int(start), int(end));
    QAccessible::updateAccessibility(&changed);
}
