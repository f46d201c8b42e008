/*
 * Answers Qt's accessibility queries for a terminal widget straight from the view and its text
 * source, so no copy of the text or caret is kept. A factory creates the object when an interface
 * is first asked for, and the constructor also starts the notifier that sends change events. Text
 * queries read the source's buffer, geometry queries convert between text, viewport and screen
 * coordinates, and changes are handed to the view. The one cached state is the list of child ids,
 * brought up to date whenever children are queried.
 */
#include "view/terminal_view_accessible.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "text/terminal_text_source.h"
#include "view/terminal_code_accessible.h"
#include "view/terminal_view.h"
#include "view/terminal_view_accessible_events.h"

namespace {

// Qt tries the installed factories with an object's class name; null leaves the object to the
// others.
QAccessibleInterface* terminalViewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TerminalView") && object && object->isWidgetType())
        return new TerminalViewAccessible(static_cast<TerminalView*>(object));
    return nullptr;
}

QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType type) {
    switch (type) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    // Character steps go by grapheme, so a surrogate pair or a letter with combining marks is not
    // split. Line, paragraph and whole-text requests are answered in textAtOffset before they
    // could reach this.
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

} // namespace

TerminalViewAccessible::TerminalViewAccessible(TerminalView* view)
    : QAccessibleWidget(view, QAccessible::Terminal) {
    // The notifier is a child of the view and is found again by attach, so a second interface for
    // the same view does not double the events.
    TerminalViewAccessibleEvents::attach(view);
}

TerminalViewAccessible::~TerminalViewAccessible() {
    // The code interfaces were registered by codes(), so they stay in Qt's registry until deleted
    // by id here.
    for (const QAccessible::Id code : m_codes)
        QAccessible::deleteAccessibleInterface(code);
}

void TerminalViewAccessible::install() {
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(terminalViewFactory);
    installed = true;
}

TerminalView* TerminalViewAccessible::view() const {
    return static_cast<TerminalView*>(widget());
}

// Refers to the buffer's text without copying it, so use the result before the buffer changes.
// Without a source it is empty, and the offset checks of the callers then need no special case.
QStringView TerminalViewAccessible::content() const {
    const TerminalTextSource* source = view()->textSource();
    return source ? QStringView(source->buffer().text()) : QStringView();
}

void* TerminalViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TerminalViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true; // keys go to it, though only the screen gives it the focus
    state.multiLine = true;
    state.editable = true;
    state.selectableText = true;
    return state;
}

QString TerminalViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name && view()->accessibleName().isEmpty())
        return TerminalView::tr("终端");
    return QAccessibleWidget::text(kind);
}

// Rebuilds the list from what the view shows now: a run starting at a known offset keeps its id, a
// new one is registered, and ids left over are deleted. An interface for a run that went out of
// sight is therefore gone after this call.
const std::vector<QAccessible::Id>& TerminalViewAccessible::codes() const {
    std::vector<QAccessible::Id> now;
    std::vector<QAccessible::Id> kept = std::move(m_codes);
    for (const TerminalView::RunHit& hit : view()->actionsInSight()) {
        const qsizetype start = hit.lineStart + hit.span.start;
        const auto same = std::find_if(kept.begin(), kept.end(), [start](QAccessible::Id id) {
            auto* code = static_cast<TerminalCodeAccessible*>(QAccessible::accessibleInterface(id));
            return code && code->runStart() == start;
        });
        if (same != kept.end()) {
            now.push_back(*same);
            // Taken out of the leftovers, or the loop below would delete an interface still in
            // use.
            kept.erase(same);
        } else {
            now.push_back(QAccessible::registerAccessibleInterface(
                new TerminalCodeAccessible(view(), start)));
        }
    }
    for (const QAccessible::Id gone : kept)
        QAccessible::deleteAccessibleInterface(gone);
    m_codes = std::move(now);
    return m_codes;
}

int TerminalViewAccessible::childCount() const {
    return QAccessibleWidget::childCount() + int(codes().size());
}

// The widget's own children come first, then the codes: with two own children, index 3 is ids[1].
QAccessibleInterface* TerminalViewAccessible::child(int index) const {
    const int own = QAccessibleWidget::childCount();
    if (index < own)
        return QAccessibleWidget::child(index);
    const auto& ids = codes();
    return index - own < int(ids.size())
               ? QAccessible::accessibleInterface(ids[size_t(index - own)])
               : nullptr;
}

int TerminalViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int own = QAccessibleWidget::indexOfChild(child);
    // Other roles stop here, which saves rebuilding the code list for them.
    if (own >= 0 || !child || child->role() != QAccessible::Link)
        return own;
    const auto& ids = codes();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (QAccessible::accessibleInterface(ids[i]) == child)
            return QAccessibleWidget::childCount() + int(i);
    }
    return -1;
}

// The view's range may run backwards, so its ends are put in order; no selection gives 0, 0.
void TerminalViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const auto range = view()->selection();
    if (selectionIndex != 0 || !range)
        return;
    *startOffset = int(std::min(range->first, range->second));
    *endOffset = int(std::max(range->first, range->second));
}

int TerminalViewAccessible::selectionCount() const {
    const auto range = view()->selection();
    // A range whose ends meet selects nothing and counts as none.
    return range && range->first != range->second ? 1 : 0;
}

// The view holds one selection; adding one replaces it.
void TerminalViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TerminalViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        view()->clearSelection();
}

void TerminalViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        view()->select(startOffset, endOffset);
}

int TerminalViewAccessible::cursorPosition() const {
    const TerminalTextSource* source = view()->textSource();
    return source ? int(source->buffer().cursor()) : 0;
}

// Only asks for the move by signal; the caret reported stays the buffer's.
void TerminalViewAccessible::setCursorPosition(int position) {
    emit view()->cursorRequested(std::clamp<qsizetype>(position, 0, characterCount()));
}

QString TerminalViewAccessible::text(int startOffset, int endOffset) const {
    const QStringView all = content();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, all.size());
    // A negative end means the end of the text. An end before the start is raised to it, so 8 to 3
    // gives an empty string.
    const qsizetype end =
        endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, start, all.size());
    return all.mid(start, end - start).toString();
}

// Works on the line around the offset, so a reader's step does not copy the
// whole screen text.
QString TerminalViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    const QStringView all = content();
    *startOffset = *endOffset = -1;
    const TerminalTextSource* source = view()->textSource();
    if (!source)
        return {};
    if (offset == -2)
        offset = cursorPosition();
    if (offset < 0 || offset > all.size())
        return {};
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = int(all.size());
        return all.toString();
    }
    // The line with its line feed.
    const TerminalBuffer::Line line = source->buffer().lineAround(offset);
    const qsizetype lineStart = line.start;
    // The last line has no line feed to include: in "ab\ncd", offset 1 gives 0 to 3 and offset 4
    // gives 3 to 5.
    const qsizetype lineEnd = line.end < all.size() ? line.end + 1 : line.end;
    if (boundaryType == QAccessible::LineBoundary ||
        boundaryType == QAccessible::ParagraphBoundary) {
        *startOffset = int(lineStart);
        *endOffset = int(lineEnd);
        return all.mid(lineStart, lineEnd - lineStart).toString();
    }
    // The end of the text lies on a line but has no character or word, so both offsets stay -1.
    if (offset == all.size())
        return {};
    const QString lineText = all.mid(lineStart, lineEnd - lineStart).toString();
    QTextBoundaryFinder finder(finderType(boundaryType), lineText);
    finder.setPosition(int(offset - lineStart));
    const qsizetype start = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    // The search backwards may have moved the finder. With "ls foo" on a line starting at 10,
    // offset 14 is 4 in the line: back to 3, then from 4 on to 6, giving 13 to 16, "foo".
    finder.setPosition(int(offset - lineStart));
    qsizetype end = finder.toNextBoundary();
    if (end < 0)
        end = lineText.size();
    *startOffset = int(lineStart + std::max<qsizetype>(start, 0));
    *endOffset = int(lineStart + end);
    return all.mid(*startOffset, *endOffset - *startOffset).toString();
}

int TerminalViewAccessible::characterCount() const {
    return int(content().size());
}

QRect TerminalViewAccessible::characterRect(int offset) const {
    const QStringView all = content();
    if (offset < 0 || offset >= all.size())
        return {};
    const TerminalView* terminal = view();
    const QPointF caret = terminal->caretPoint(offset);
    const QPointF next = terminal->caretPoint(offset + 1);
    // A line feed, or a character at a line's end, is as wide as half a line is high.
    const qreal lineHeight = terminal->metrics().lineHeight();
    // If the next caret point is on another line, its x says nothing about this character's width.
    const qreal width =
        next.y() == caret.y() && next.x() > caret.x() ? next.x() - caret.x() : lineHeight / 2;
    // Caret points leave out inset and scrolling; adding both gives viewport coordinates, which
    // are then mapped to the screen.
    const QPointF origin(TerminalView::inset - terminal->horizontalScrollBar()->value(),
                         TerminalView::inset - terminal->verticalScrollBar()->value());
    const QRectF local(origin + caret, QSizeF(width, lineHeight));
    return local.toAlignedRect().translated(terminal->viewport()->mapToGlobal(QPoint(0, 0)));
}

int TerminalViewAccessible::offsetAtPoint(const QPoint& point) const {
    const TerminalView* terminal = view();
    const QPoint local = terminal->viewport()->mapFromGlobal(point);
    if (!terminal->viewport()->rect().contains(local))
        return -1;
    return int(terminal->offsetAt(local));
}

void TerminalViewAccessible::scrollToSubstring(int startIndex, int) {
    TerminalView* terminal = view();
    const qreal top = terminal->caretPoint(startIndex).y();
    QScrollBar* bar = terminal->verticalScrollBar();
    const int visible = terminal->viewport()->height() - 2 * TerminalView::inset;
    if (top < bar->value() || top + terminal->metrics().lineHeight() > bar->value() + visible)
        bar->setValue(int(top));
}

QString TerminalViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}
