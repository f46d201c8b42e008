/*
 * Finds the links and tappable codes of the text, under a viewport point or over a range of lines,
 * and shows, steps through or activates them. runAt and actionsIn turn the line index's spans into
 * RunHit values, which the tooltip, name, entry and activation methods take. Those methods read
 * the line again by its number when the hit is no link, so a hit should be used before the text
 * changes. Keyboard stepping keeps its current hit in m_chosen, which stepAction sets and
 * leaveActions clears.
 */
#include "view/terminal_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "view/answer_rules.h"
#include "view/code_names.h"
#include "view/link_check.h"
#include "view/terminal_line_index.h"
#include "view/terminal_painter.h"

// What lies under the pointer: links and the codes a tap acts on, and the
// tooltip that tells where a link really goes.

std::optional<TerminalView::RunHit> TerminalView::runAt(QPoint viewportPosition) const {
    const QStringView content = text();
    // An index whose length differs from the text was built for other content, and its offsets
    // could point outside this one, so no hit is reported.
    if (!textClip().contains(viewportPosition) || m_index->textLength() != content.size())
        return std::nullopt;
    const QPointF point = QPointF(viewportPosition) - textOrigin();
    const qsizetype line = qsizetype(std::floor(point.y() / m_index->lineHeight()));
    if (point.y() < 0 || line >= m_index->lineCount())
        return std::nullopt;
    const QStringView lineText = m_index->lineText(content, line);
    // Only the span under the point is laid out, whatever the line's length.
    const qsizetype column = m_index->xToCursor(content, line, point.x());
    for (const RunSpan& span : m_index->runsAround(content, line, column)) {
        // The column is a caret place, so it can equal the span's end while the point is still on
        // the last character. Both ends are therefore let through here, and the pixel test below
        // decides: its right edge is exclusive, so of two adjoining spans only one takes the
        // point.
        if ((span.urlLength == 0 && span.action == TerminalRunAction::None) ||
            column < span.start || column > span.start + span.length)
            continue;
        const qreal left = m_index->cursorToX(content, line, span.start);
        const qreal right = m_index->cursorToX(content, line, span.start + span.length);
        if (point.x() < left || point.x() >= right)
            continue;
        const qreal top = qreal(line) * m_index->lineHeight();
        // The rectangle is in text coordinates, so scrolling does not make it stale; viewportRect
        // converts it when needed. Both strings are copies and do not depend on the text staying
        // alive.
        return RunHit{line,
                      m_index->lineStart(line),
                      span,
                      lineText.mid(span.start, span.length).toString(),
                      lineText.mid(span.urlStart, span.urlLength).toString(),
                      QRectF(left, top, right - left, m_index->lineHeight())};
    }
    return std::nullopt;
}

QString TerminalView::linkAt(QPoint viewportPosition) const {
    const std::optional<RunHit> hit = runAt(viewportPosition);
    return hit ? hit->url : QString();
}

bool TerminalView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) {
        // A tip from an earlier place may still be showing, so it is taken down before the event
        // is marked as ignored.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip stays while the pointer is over the same row.
    const qreal row = std::floor((help->pos().y() - textOrigin().y()) / m_index->lineHeight());
    // Row 2 at a line height of 20 covers y 40 to 60 of the text, as wide as the widest line. It
    // is converted because showText expects the rectangle in the coordinates of the widget it is
    // given.
    const QRect area = viewportRect(
        QRectF(0, row * m_index->lineHeight(), m_index->maxLineWidth(), m_index->lineHeight()));
    QToolTip::showText(help->globalPos(), tip, viewport(), area);
    return true;
}

// A link is described by its target, not by its visible text. A code gets its action's tip, or the
// action's name when that tip is empty.
QString TerminalView::toolTipFor(const RunHit& hit) const {
    if (!hit.url.isEmpty())
        return LinkCheck::readableTarget(hit.url);
    const QStringView content = text();
    const QStringView line = m_index->lineText(content, hit.line);
    if (QString tip = AnswerRules::actionToolTip(line, hit.span); !tip.isEmpty())
        return tip;
    return AnswerRules::actionName(line, hit.span, m_seats);
}

// Unlike the tooltip, a link is named here by the text shown for it, without surrounding blanks.
QString TerminalView::nameFor(const RunHit& hit) const {
    if (!hit.url.isEmpty())
        return hit.text.trimmed();
    return AnswerRules::actionName(m_index->lineText(text(), hit.line), hit.span, m_seats);
}

// A link or action under the point wins; only without one is the plain word there looked up as a
// code.
QString TerminalView::toolTipAt(QPoint viewportPosition) const {
    if (const std::optional<RunHit> hit = runAt(viewportPosition))
        return toolTipFor(*hit);
    const QStringView content = text();
    if (content.isEmpty() || !textClip().contains(viewportPosition) ||
        m_index->textLength() != content.size())
        return {};
    const qsizetype offset = offsetAt(viewportPosition);
    const qsizetype line = m_index->lineAt(offset);
    const QStringView lineText = m_index->lineText(content, line);
    // The character under the point, not the caret place nearest to it.
    const QPointF point = QPointF(viewportPosition) - textOrigin();
    qsizetype column = offset - m_index->lineStart(line);
    // If the point is on the right half of the character at column 4, the nearest caret place is
    // 5, which lies to the right of the point. Stepping back gives 4, the character itself.
    if (column > 0 && m_index->cursorToX(content, line, column) > point.x())
        --column;
    const auto [start, end] = AnswerRules::codeWordAt(lineText, column);
    // Nothing is described without a word at the column, or on a prompt line.
    if (start == end || lineText.startsWith(u'>'))
        return {};
    return CodeNames::instance().describe(lineText.mid(start, end - start));
}

void TerminalView::setSeats(int seats) {
    m_seats = std::clamp(seats, AnswerRules::minimumSeats, AnswerRules::maximumSeats);
}

QString TerminalView::entryFor(const RunHit& hit) const {
    return AnswerRules::entryFor(m_index->lineText(text(), hit.line), hit.span, m_seats);
}

// Emits at most one signal: a link comes first, then Shift on an element, which asks for its
// number to be inserted, then the entry. An empty entry emits nothing.
void TerminalView::activate(const RunHit& hit, Qt::KeyboardModifiers modifiers) {
    if (!hit.url.isEmpty()) {
        emit linkActivated(hit.url, hit.text);
        return;
    }
    const QStringView line = m_index->lineText(text(), hit.line);
    if (hit.span.action == TerminalRunAction::Element && (modifiers & Qt::ShiftModifier)) {
        emit insertRequested(AnswerRules::elementNumber(line, hit.span));
        return;
    }
    if (const QString entry = AnswerRules::entryFor(line, hit.span, m_seats); !entry.isEmpty())
        emit entryRequested(entry);
}

bool TerminalView::tapRun(QPoint position, Qt::KeyboardModifiers modifiers) {
    // The press is taken out whatever follows, so one press can serve only one release.
    const std::optional<RunHit> pressed = std::exchange(m_pressHit, std::nullopt);
    const std::optional<RunHit> released = runAt(position);
    // Press and release must meet the same run, told by where its line and span start. The
    // release's hit is the one activated, as it was read from the current text.
    if (!pressed || !released || pressed->lineStart != released->lineStart ||
        pressed->span.start != released->span.start)
        return false;
    activate(*released, modifiers);
    return true;
}

QList<TerminalView::RunHit> TerminalView::actionsIn(qsizetype first, qsizetype last) const {
    const QStringView content = text();
    QList<RunHit> found;
    if (content.isEmpty() || m_index->textLength() != content.size())
        return found;
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, m_index->lineCount() - 1);
    for (qsizetype line = first; line <= last; ++line) {
        const QStringView lineText = m_index->lineText(content, line);
        for (const RunSpan& span : m_index->runsAround(content, line, 0)) {
            if (span.urlLength == 0 && span.action == TerminalRunAction::None)
                continue;
            const qreal left = m_index->cursorToX(content, line, span.start);
            const qreal right = m_index->cursorToX(content, line, span.start + span.length);
            found.append(RunHit{line, m_index->lineStart(line), span,
                                lineText.mid(span.start, span.length).toString(),
                                lineText.mid(span.urlStart, span.urlLength).toString(),
                                QRectF(left, qreal(line) * m_index->lineHeight(), right - left,
                                       m_index->lineHeight())});
        }
    }
    return found;
}

QList<TerminalView::RunHit> TerminalView::actionsAbove() const {
    // The answer is the lines between the cursor's line and the prompt line
    // above them; a very long answer is looked at only near its end.
    constexpr qsizetype kMaxLines = 2000;
    const QStringView content = text();
    if (content.isEmpty() || m_index->textLength() != content.size())
        return {};
    const qsizetype cursorLine = m_index->lineAt(cursorOffset());
    qsizetype first = cursorLine;
    while (first > 0 && cursorLine - first < kMaxLines &&
           !m_index->lineText(content, first - 1).startsWith(u'>'))
        --first;
    return actionsIn(first, cursorLine - 1);
}

QList<TerminalView::RunHit> TerminalView::actionsInSight() const {
    const auto [first, last] = TerminalPainter::rowsIn(QRectF(viewport()->rect()), textOrigin(),
                                                       m_index->lineCount(), m_index->lineHeight());
    return actionsIn(first, last);
}

QRect TerminalView::globalRect(const QRectF& textRect) const {
    return viewportRect(textRect).translated(viewport()->mapToGlobal(QPoint(0, 0)));
}

bool TerminalView::stepAction(int direction) {
    const QList<RunHit> actions = actionsAbove();
    if (actions.isEmpty()) {
        leaveActions();
        return false;
    }
    // Without an earlier choice, or when it is no longer in the list, stepping back starts at the
    // last action and stepping forward at the first.
    qsizetype index = direction < 0 ? actions.size() - 1 : 0;
    if (m_chosen) {
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions[i].lineStart == m_chosen->lineStart &&
                actions[i].span.start == m_chosen->span.start) {
                // The ends do not wrap: from the last of three actions, a step forward stays at
                // index 2.
                index = std::clamp<qsizetype>(i + (direction < 0 ? -1 : 1), 0, actions.size() - 1);
                break;
            }
        }
    }
    // The old frame must be repainted while m_chosen still holds its place and before scrolling
    // moves it.
    if (m_chosen)
        damage(viewportRect(m_chosen->textRect));
    m_chosen = actions[index];
    // Brought into sight, both ways, before it is framed.
    const QRectF& rect = m_chosen->textRect;
    // Vertically the rows start below the top inset; sideways the view
    // starts at the left inset, so only its width counts.
    QScrollBar* vertical = verticalScrollBar();
    // With an inset of 8, a scroll value of 100 and a height of 400, a bottom of 520 needs 528 but
    // only 500 is in sight, so the value becomes 128. Rounding goes outwards, so no part of a
    // pixel stays hidden.
    if (rect.top() + inset < vertical->value())
        vertical->setValue(int(std::floor(rect.top() + inset)));
    else if (rect.bottom() + inset > vertical->value() + viewport()->height())
        vertical->setValue(int(std::ceil(rect.bottom() + inset - viewport()->height())));
    QScrollBar* horizontal = horizontalScrollBar();
    if (rect.left() < horizontal->value())
        horizontal->setValue(int(std::floor(rect.left())));
    else if (rect.right() > horizontal->value() + horizontalViewportWidth())
        horizontal->setValue(int(std::ceil(rect.right() - horizontalViewportWidth())));
    // Computed afresh, since scrolling may have moved the rectangle within the viewport.
    damage(viewportRect(m_chosen->textRect));
    const QString description = toolTipFor(*m_chosen);
    const QRect shown = viewportRect(m_chosen->textRect);
    QToolTip::showText(viewport()->mapToGlobal(shown.bottomLeft()), description, viewport(), shown);
    emit actionChosen(description);
    return true;
}

// The empty description tells listeners that nothing is chosen; it is sent only if something was.
void TerminalView::leaveActions() {
    if (!m_chosen)
        return;
    damage(viewportRect(m_chosen->textRect));
    m_chosen.reset();
    QToolTip::hideText();
    emit actionChosen(QString());
}

bool TerminalView::chosenActionKey(QKeyEvent* event) {
    if (!m_chosen)
        return false;
    const int key = event->key();
    // Holding Alt for the next step is no key of its own.
    if (key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Copied because leaveActions resets m_chosen. The choice is gone before activate emits,
        // so whatever its signals set off finds none.
        const RunHit chosen = *m_chosen;
        leaveActions();
        activate(chosen, event->modifiers());
        event->accept();
        return true;
    }
    const bool escape = key == Qt::Key_Escape;
    leaveActions();
    if (escape)
        event->accept();
    return escape; // any other key goes on as typed
}
