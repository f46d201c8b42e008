/*
 * Draws a source's text in a scroll area with cursor, selection and composition over it, and turns
 * mouse, key and input-method events into signals and handler calls. A source change goes through
 * onModelChanged to applyModelChange, which updates the line index first, then the scroll ranges,
 * then marks changed rows; offsets map to the right places only while the index matches the text.
 * damage either asks Qt for an update or, while m_typedDamage is set, gathers areas for
 * repaintTyped to paint at once. paintEvent records where it drew the caret and composition, and
 * updateCaret compares against those records.
 */
#include "view/terminal_view.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <cmath>

#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"
#include "view/terminal_painter.h"
#include "view/terminal_preedit.h"
#include "view/terminal_scroll_anchor.h"
#include "view/terminal_scroller.h"
#include "view/terminal_view_selection.h"

namespace {

// Rows kept laid out beyond the visible ones, so a small scroll reuses them.
constexpr qsizetype kLayoutMargin = 8;
// A region of more pieces is painted as its bounding rectangle.
constexpr int kMaxPaintedPieces = 4;

} // namespace

// A null source is allowed: text() is then empty and the cursor offset 0. The index must exist
// before the scroller is set up, since both the scroll step and the ranges are measured from it.
TerminalView::TerminalView(const TerminalTextSource* source, QWidget* parent)
    : QAbstractScrollArea(parent), m_source(source),
      m_index(std::make_unique<TerminalLineIndex>(TerminalStyles::baseFont())),
      m_selection(std::make_unique<TerminalViewSelection>()),
      m_preedit(std::make_unique<TerminalPreedit>()) {
    setObjectName(QStringLiteral("terminalView"));
    setFrameShape(QFrame::NoFrame);
    // The view itself takes keys and input-method text; its viewport only draws.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhNone);
    viewport()->setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background before a paint, so painting has to cover every exposed
    // pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive without a button held too; mouseMoveEvent needs them to switch between
    // the hand and the text cursor.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The hidden bar still holds the sideways range and value that textOrigin reads.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller = new TerminalScroller(verticalScrollBar(), horizontalScrollBar(), this);
    m_scroller->setStep(scrollStep());
    connect(m_scroller, &TerminalScroller::zoomRequested, this, &TerminalView::zoomRequested);
    // The pointer has not moved, but the text beneath it has, so the same position now gives a
    // different offset and the selection grows.
    connect(m_scroller, &TerminalScroller::dragScrolled, this, [this](QPoint position) {
        if (m_dragging)
            setSelection(std::pair{m_pressOffset, offsetAt(position)});
    });

    // The index is built from the same text whose revision is noted below, so the first change can
    // be applied as edits since that revision.
    m_index->rebuild(text());
    if (m_source) {
        m_revision = m_source->buffer().revision();
        m_droppedLines = m_source->buffer().droppedLines();
        connect(m_source, &TerminalTextSource::changed, this, &TerminalView::onModelChanged);
    }
    updateScrollRanges();
}

// Defined here because the unique_ptr members need their complete types to be destroyed, and the
// header only declares those forward.
TerminalView::~TerminalView() = default;

// This is a view into the buffer's text, not a copy: fetch it again after anything that may change
// the buffer.
QStringView TerminalView::text() const {
    return m_source ? QStringView(m_source->buffer().text()) : QStringView();
}

qsizetype TerminalView::cursorOffset() const {
    return m_source ? m_source->buffer().cursor() : 0;
}

std::optional<std::pair<qsizetype, qsizetype>> TerminalView::selection() const {
    return m_selection->ends();
}

void TerminalView::clearSelection() {
    setSelection(std::nullopt);
}

void TerminalView::selectAll() {
    if (!text().isEmpty())
        select(0, text().size());
}

// With a text of 10 units, select(8, 25) gives 8 to 10, while select(12, 25) clamps both ends to
// 10 and so clears the selection.
void TerminalView::select(qsizetype anchor, qsizetype extent) {
    const qsizetype length = text().size();
    anchor = std::clamp<qsizetype>(anchor, 0, length);
    extent = std::clamp<qsizetype>(extent, 0, length);
    setSelection(anchor == extent ? std::nullopt : std::optional(std::pair{anchor, extent}));
}

bool TerminalView::isLaidOut() const {
    return m_laidOut;
}

// A viewport 800 wide leaves 776 for the text; one narrower than both insets gives 0 rather than a
// negative width.
int TerminalView::horizontalViewportWidth() const {
    return std::max(0, viewport()->width() - 2 * inset);
}

// Adding this to a text point gives its viewport point. Unscrolled it is (12, 12); scrolled 100
// down, its y is -88.
QPointF TerminalView::textOrigin() const {
    return QPointF(inset - horizontalScrollBar()->value(), inset - verticalScrollBar()->value());
}

// The insets are cut off at the sides only: at the top, scrolled text may pass through the inset
// up to the viewport's edge.
QRect TerminalView::textClip() const {
    return QRect(inset, 0, horizontalViewportWidth(), viewport()->height());
}

// Fractional edges are widened to whole pixels and then by one more: 10.4 to 12.2 becomes 10 to
// 13, then 9 to 14.
QRect TerminalView::viewportRect(const QRectF& textRect) const {
    return textRect.translated(textOrigin()).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// The caret's y is a row number times the line height, so dividing gives the row back; rounding
// absorbs a floating-point result such as 2.9999, which truncation would turn into row 2.
QRect TerminalView::caretRect(const QPointF& caret) const {
    // The bar is shorter than its row: kept within the row, its margin does
    // not reach into the row above, which would then be drawn again.
    const auto row = qsizetype(std::lround(caret.y() / m_index->lineHeight()));
    return viewportRect(TerminalPainter::cursorBarRect(caret, metrics())) & rowsRect(row, row);
}

// Both rows are included and the area spans the viewport's full width. Clipping happens in
// floating point, before conversion to int, so a caller may pass a huge `last` to mean everything
// below; rows out of sight give an empty rectangle.
QRect TerminalView::rowsRect(qsizetype first, qsizetype last) const {
    const qreal lineHeight = m_index->lineHeight();
    const qreal top = textOrigin().y() + qreal(first) * lineHeight;
    const qreal bottom = textOrigin().y() + qreal(last + 1) * lineHeight;
    const QRect viewportArea = viewport()->rect();
    // QRect::bottom() is the last pixel inside: 599 for a height of 600, hence the one added.
    const qreal clippedBottom = std::min<qreal>(bottom, viewportArea.bottom() + 1);
    const qreal clippedTop = std::max<qreal>(top, viewportArea.top());
    if (clippedBottom <= clippedTop)
        return {};
    return QRectF(0, clippedTop, viewportArea.width(), clippedBottom - clippedTop).toAlignedRect();
}

// The y is always a row's top, and the x is measured within that row. An empty text puts the caret
// at (0, 0).
QPointF TerminalView::caretPoint(qsizetype offset) const {
    const QStringView content = text();
    if (content.isEmpty())
        return {};
    // Between an edit and its notification the index may lag behind.
    if (m_index->textLength() != content.size())
        return caretPointIn(content, offset, fontPixels());
    offset = std::clamp<qsizetype>(offset, 0, content.size());
    const qsizetype line = m_index->lineAt(offset);
    return QPointF(m_index->cursorToX(content, line, offset - m_index->lineStart(line)),
                   qreal(line) * m_index->lineHeight());
}

QPointF TerminalView::caretPointIn(QStringView text, qsizetype offset, int fontPixels) {
    return TerminalLineIndex::caretPointIn(text, offset, TerminalStyles::baseFont(fontPixels));
}

// The reverse of caretPoint. A position above or below the text counts as the first or last line,
// which lets a drag outside the view still select. It gives 0 while the index does not match the
// text, as its line starts would be wrong.
qsizetype TerminalView::offsetAt(QPoint viewportPosition) const {
    const QStringView content = text();
    if (content.isEmpty() || m_index->textLength() != content.size())
        return 0;
    const QPointF point = QPointF(viewportPosition) - textOrigin();
    const qsizetype line = std::clamp<qsizetype>(
        qsizetype(std::floor(point.y() / m_index->lineHeight())), 0, m_index->lineCount() - 1);
    const qsizetype column = m_index->xToCursor(content, line, point.x());
    const qsizetype start = m_index->lineStart(line);
    // Held within the line, a position far to the right gives the line's end and not an offset in
    // the next line.
    return start + std::clamp<qsizetype>(column, 0, m_index->lineEnd(line) - start);
}

void TerminalView::setCursorBarVisible(bool visible) {
    if (m_cursorBarVisible == visible) {
        return;
    }
    m_cursorBarVisible = visible;
    updateCaret();
}

void TerminalView::setCursorOpacity(qreal opacity) {
    if (qFuzzyCompare(m_cursorOpacity, opacity)) {
        return;
    }
    // The place last drawn is preferred, as those are the pixels that show the old opacity; the
    // current caret serves when none is recorded. With neither, the value just waits for the next
    // paint.
    m_cursorOpacity = opacity;
    // A blink step repaints the bar's own rectangle only.
    if (const auto caret = m_paintedCaret ? m_paintedCaret : visibleCaret()) {
        damage(caretRect(*caret));
    }
}

void TerminalView::setBottomInsetFraction(double fraction) {
    if (m_bottomInsetFraction == fraction) {
        return;
    }
    m_bottomInsetFraction = fraction;
    updateScrollRanges();
}

int TerminalView::fontPixels() const {
    return m_index->metrics().fontPixels;
}

const TerminalMetrics& TerminalView::metrics() const {
    return m_index->metrics();
}

int TerminalView::scrollStep() const {
    // About one row per wheel step.
    return std::max(1, int(std::lround(m_index->lineHeight())));
}

// The order matters: the anchor is taken with the old font and scroll values, then the index is
// measured anew, then the ranges, and only then can the new position be worked out and set.
void TerminalView::setFontPixels(int pixels) {
    pixels =
        std::clamp(pixels, TerminalMetrics::minimumFontPixels, TerminalMetrics::maximumFontPixels);
    if (pixels == fontPixels()) {
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // With the cursor's row out of sight the top row is kept: from 16 to 20 pixels the scale is
    // 1.25, and a scroll value of 212 becomes (212 - 12) * 1.25 + 12 = 262.
    const TerminalScrollAnchor anchor(
        TerminalPainter::cursorBarRect(caretPoint(cursorOffset()), metrics())
            .translated(textOrigin()),
        {QPoint(horizontal->value(), vertical->value()), viewport()->height(),
         horizontalViewportWidth(), inset},
        qreal(pixels) / qreal(fontPixels()));

    m_index->setFont(TerminalStyles::baseFont(pixels), text());
    m_scroller->setStep(scrollStep());
    // The new maximums must be in place first: they bound the target, and setValue would cut it to
    // the old range.
    updateScrollRanges();

    const QPoint target =
        anchor.target(caretPoint(cursorOffset()),
                      QSizeF(TerminalStyles::cursorBarWidth, metrics().cursorBarHeight()),
                      QPoint(horizontal->maximum(), vertical->maximum()));
    vertical->setValue(target.y());
    horizontal->setValue(target.x());

    m_preedit->relayout(m_index->font(), m_index->baseline()); // in the new font
    // These places were measured in the old font. The whole viewport is repainted anyway, and that
    // paint records them again.
    m_paintedCaret.reset();
    m_paintedPreedit.reset();
    viewport()->update();
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImFont | Qt::ImCursorRectangle);
    }
    emit fontPixelsChanged(pixels);
}

void TerminalView::onModelChanged() {
    if (!m_source) {
        return;
    }
    // While a key or commit is being applied, repaintTyped is already gathering damage; starting
    // it again here would replace the outer region and lose what it holds. A hidden view or a
    // later change in the same turn also takes the ordinary update path.
    if (m_typedDamage || m_paintedInTurn || !isVisible()) {
        applyModelChange();
        return;
    }
    // An answer is painted and shown within the model's notification, as a
    // typed key is; further changes in the same turn wait for one deferred frame.
    m_paintedInTurn = true;
    // Queued, this runs once control is back in the event loop, so a burst of changes gets one
    // immediate paint. With `this` as context, it is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { m_paintedInTurn = false; }, Qt::QueuedConnection);
    repaintTyped([this] { applyModelChange(); });
}

void TerminalView::applyModelChange() {
    const TerminalBuffer& buffer = m_source->buffer();
    const QStringView content = text();
    TerminalLineIndex::Damage damage;
    // Lines the scrollback limit dropped above: the same lines stay in sight.
    const quint64 dropped =
        buffer.droppedLines() - std::exchange(m_droppedLines, buffer.droppedLines());
    // Read before the ranges change, since a shrinking range would already cut the value. With 3
    // lines of height 20 dropped, a value of 500 becomes 440.
    const double keptScroll =
        verticalScrollBar()->value() - double(dropped) * m_index->lineHeight();
    const quint64 revision = buffer.revision();
    if (revision != m_revision) {
        leaveActions(); // the chosen code may have moved
        // The edits since the last seen revision let the index redo only what changed; when the
        // buffer cannot supply them, it is rebuilt whole.
        const auto edits = buffer.editsSince(m_revision);
        damage = edits ? m_index->applyEdits(content, *edits) : m_index->rebuild(content);
        m_revision = revision;
        // The old selection is fetched before textChanged may alter it. The index is already up to
        // date here, which selectionMoved needs to find the rows.
        if (const auto before = m_selection->reported(); m_selection->textChanged())
            selectionMoved(before);
    } else if (content.size() != m_index->textLength()) {
        // The revision is the same but the length is not, so the line starts cannot be relied on.
        damage = m_index->rebuild(content);
    }
    updateScrollRanges();
    if (dropped > 0)
        verticalScrollBar()->setValue(int(std::lround(std::max(0.0, keptScroll))));

    if (damage.full) {
        // The local variable hides the method of the same name, hence `this->`.
        this->damage(viewport()->rect());
    } else if (damage.removedLines > 0 || damage.insertedLines > 0) {
        // Rows below an added or removed line all move; otherwise only the
        // edited rows change.
        const qsizetype last = damage.removedLines == damage.insertedLines
                                   ? damage.firstLine + damage.insertedLines - 1
                                   : std::numeric_limits<qsizetype>::max() / 2;
        this->damage(rowsRect(damage.firstLine, last));
    }
    // The cursor can move without any edit, so this runs even when no row was marked.
    updateCaret();
}

std::optional<QPointF> TerminalView::visibleCaret() const {
    // While composing, the input method's own cursor stands in for the bar.
    if (!m_cursorBarVisible || !m_preedit->isEmpty()) {
        return std::nullopt;
    }
    return caretPoint(cursorOffset());
}

// Compares what should be drawn now with what the last paint drew. The records are left alone
// here; only a paint updates them, so several moves before a paint still clear the place that is
// really on screen.
void TerminalView::updateCaret() {
    const auto preedit = preeditRect();
    if (preedit != m_paintedPreedit) {
        // Both areas are marked: the old one to wipe the composition, the new one to draw it.
        for (const auto& area : {m_paintedPreedit, preedit}) {
            if (area) {
                damage(viewportRect(*area));
            }
        }
    }
    // Comes before the early return, because the surrounding text may have changed while the caret
    // stayed at the same point.
    updateInputMethod();
    const auto caret = visibleCaret();
    if (caret == m_paintedCaret) {
        return;
    }
    if (m_paintedCaret) {
        damage(caretRect(*m_paintedCaret));
    }
    if (caret) {
        damage(caretRect(*caret));
    }
}

void TerminalView::updateScrollRanges() {
    // The text reaches past the widest line by the cursor bar, which is drawn
    // behind a line's last character.
    const QSizeF textSize(m_index->maxLineWidth() + TerminalStyles::cursorBarWidth,
                          qreal(m_index->lineCount()) * m_index->lineHeight());
    m_scroller->setRanges(viewport()->size(), horizontalViewportWidth(), textSize, inset,
                          m_bottomInsetFraction);
}

void TerminalView::setSelection(std::optional<std::pair<qsizetype, qsizetype>> selection) {
    if (!m_source) {
        return;
    }
    // The earlier range is kept because set replaces it, and its rows must lose their highlight.
    if (const auto before = m_selection->reported();
        m_selection->set(m_source->buffer(), selection))
        selectionMoved(before);
}

// Whole rows are marked for both the old and the new range. The ends may be in backward order, so
// the smaller one gives the first row.
void TerminalView::selectionMoved(std::optional<std::pair<qsizetype, qsizetype>> before) {
    for (const auto& range : {before, m_selection->ends()}) {
        if (range) {
            damage(rowsRect(m_index->lineAt(std::min(range->first, range->second)),
                            m_index->lineAt(std::max(range->first, range->second))));
        }
    }
    emit selectionChanged();
}

void TerminalView::paintEvent(QPaintEvent* event) {
    m_laidOut = true;
    QPainter painter(viewport());
    const QStringView content = text();
    // A paint can come between an edit and its notification; drawing with line starts of another
    // text would cut the lines in the wrong places.
    if (m_index->textLength() != content.size()) {
        m_index->rebuild(content);
    }
    TerminalPainter::Frame frame;
    frame.textClip = textClip();
    frame.textOrigin = textOrigin();
    frame.selection = m_selection->ordered();
    frame.caret = visibleCaret();
    frame.cursorOpacity = m_cursorOpacity;
    frame.actionFrame = m_chosen ? std::optional(m_chosen->textRect) : std::nullopt;
    if (m_preedit->layout()) {
        frame.preedit = TerminalPainter::Preedit{m_preedit->layout(), caretPoint(cursorOffset()),
                                                 m_preedit->cursor()};
    }
    const QRegion& region = event->region();
    // The usual few pieces, such as the caret's old and new rows, are drawn one by one, so the
    // rows between them are not. Five or more would repeat the per-paint work too often and share
    // one rectangle.
    if (region.rectCount() <= kMaxPaintedPieces) {
        for (const QRect& piece : region) {
            frame.exposed = piece;
            TerminalPainter::paint(painter, *m_index, content, frame);
        }
    } else {
        frame.exposed = region.boundingRect();
        TerminalPainter::paint(painter, *m_index, content, frame);
    }
    m_paintedCaret = frame.caret;
    m_paintedPreedit = preeditRect();

    // Only the rows in sight (and the cursor's) keep their layouts.
    const auto [first, last] = TerminalPainter::rowsIn(QRectF(viewport()->rect()), frame.textOrigin,
                                                       m_index->lineCount(), m_index->lineHeight());
    // With rows 40 to 64 in sight, the layouts of 32 to 72 are kept. The cursor's line is named
    // separately because its caret point is asked for even when it is scrolled away.
    m_index->trimLayouts(first - kLayoutMargin, last + kLayoutMargin,
                         m_index->lineAt(cursorOffset()));
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

// Moves the pixels already drawn, so that only the strip uncovered needs painting. The recorded
// caret and composition stay valid, being in text coordinates.
void TerminalView::scrollContentsBy(int dx, int dy) {
    if (dy != 0) {
        viewport()->scroll(0, dy);
    }
    if (dx != 0) {
        // Only the horizontal view moves sideways; the insets stay put.
        viewport()->scroll(dx, 0, textClip());
    }
    // The text moved under a fixed window, so the cursor rectangle the input method knows is out
    // of date.
    updateInputMethod();
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (!m_preedit->isEmpty()) {
        // A click ends the composition where it stands, as in a text field.
        QGuiApplication::inputMethod()->commit();
    }
    m_pressed = true;
    m_dragging = false;
    m_wordSelected = false;
    m_pressPosition = event->position().toPoint();
    // Taken after the commit above, which can change the text and with it the offsets.
    m_pressOffset = offsetAt(m_pressPosition);
    m_pressHit = runAt(m_pressPosition);
    clearSelection();
    event->accept();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // Without a press that began here, the move is only hovering.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        viewport()->setCursor(runAt(position) ? Qt::PointingHandCursor : Qt::IBeamCursor);
        return;
    }
    // Small movements during a double click must not replace the selected word with a drag
    // selection.
    if (m_wordSelected) {
        return;
    }
    // A drag begins at a total of horizontal and vertical travel: with a threshold of 10, a move
    // of (6, 4) is enough. It then stays a drag, even back at the starting point.
    if (!m_dragging &&
        (position - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
    }
    if (m_dragging) {
        setSelection(std::pair{m_pressOffset, offsetAt(position)});
        // Held past an edge, the view scrolls on and the selection follows.
        m_scroller->dragAt(position, viewport()->rect());
    }
    event->accept();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit secondaryReleased(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    m_scroller->stopDrag();
    event->accept();
    // The selection is already final, so this release is no tap and primaryTapped is not emitted.
    if (m_wordSelected || m_dragging) {
        m_dragging = false;
        return;
    }
    // A link or code takes the tap; the selection stays as it is.
    if (!tapRun(event->position().toPoint(), event->modifiers())) {
        // Equal ends record a plain click, placed where the button went down and not where it came
        // up.
        setSelection(std::pair{m_pressOffset, m_pressOffset});
    }
    emit primaryTapped();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const qsizetype offset = offsetAt(event->position().toPoint());
    const auto [start, end] = TerminalViewSelection::wordAround(text(), offset);
    // Qt sends a double click in place of the second press, so the gesture state is set here for
    // the release that follows. Without a word at this place, m_wordSelected stays false and that
    // release counts as a tap.
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = event->position().toPoint();
    m_pressOffset = offset;
    m_pressHit.reset();
    if (start < end) {
        m_wordSelected = true;
        setSelection(std::pair{start, end});
    }
    event->accept();
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    if (m_scroller->wheel(event))
        event->accept();
    else
        QAbstractScrollArea::wheelEvent(event);
}

void TerminalView::setKeyHandler(KeyHandler handler) {
    m_keyHandler = std::move(handler);
}

void TerminalView::damage(const QRect& rect) {
    if (m_typedDamage) {
        *m_typedDamage += rect;
    } else {
        viewport()->update(rect);
    }
}

void TerminalView::repaintTyped(const std::function<void()>& apply) {
    // What a key or a commit changes is painted and shown within its own
    // event, not after a deferred update request.
    m_typedDamage.emplace();
    apply();
    // Collecting ends before the repaint, so damage reported while painting goes to Qt as an
    // ordinary update and is not lost.
    const QRegion region = std::move(*m_typedDamage);
    m_typedDamage.reset();
    if (!region.isEmpty()) {
        viewport()->repaint(region);
    }
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    if (chosenActionKey(event))
        return;
    // Applied here, in this event: keys queued behind it see its result.
    bool handled = false;
    // Without a handler the key counts as unhandled and is ignored below, which lets Qt offer it
    // to the parent widget.
    repaintTyped([&] { handled = m_keyHandler && m_keyHandler(event); });
    if (handled) {
        event->accept();
        return;
    }
    event->ignore();
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    // The commit lands first; the new composition then starts at the cursor
    // the commit left.
    repaintTyped([&] {
        // An empty commit with a replacement length is a deletion, so it must be passed on as
        // well.
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            emit textCommitted(event->commitString(), event->replacementStart(),
                               event->replacementLength());
        }
        // Called even for an empty preedit, which is how a finished composition is removed.
        setPreedit(event->preeditString(), event->attributes());
    });
    event->accept();
}

void TerminalView::setPreedit(const QString& text,
                              const QList<QInputMethodEvent::Attribute>& attributes) {
    if (m_preedit->set(text, attributes, m_index->font(), m_index->baseline()))
        updateCaret();
}

QString TerminalView::preeditText() const {
    return m_preedit->text();
}

std::optional<QRectF> TerminalView::preeditRect() const {
    if (!m_preedit->layout()) {
        return std::nullopt;
    }
    return TerminalPainter::preeditRect({m_preedit->layout(), caretPoint(cursorOffset()), 0},
                                        metrics());
}

QRect TerminalView::cursorRectangle() const {
    const QRectF bar = TerminalPainter::cursorBarRect(caretPoint(cursorOffset()), metrics());
    // The input method asks the view, not its viewport, so the viewport's own position inside the
    // view is added.
    return bar.translated(textOrigin() + viewport()->geometry().topLeft()).toAlignedRect();
}

void TerminalView::updateInputMethod() {
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition |
                                               Qt::ImSurroundingText | Qt::ImAnchorPosition);
    }
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRectangle();
    case Qt::ImFont:
        return m_index->font();
    case Qt::ImHints:
        return int(inputMethodHints());
    default:
        break;
    }
    // An invalid answer means the query is not about the text, and the base class then replies.
    const QVariant answer = TerminalPreedit::textQuery(query, text(), cursorOffset());
    return answer.isValid() ? answer : QAbstractScrollArea::inputMethodQuery(query);
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    // Qt commits a composition when the focus moves; whatever is left over
    // must not stay drawn at the cursor.
    setPreedit(QString(), {});
    QAbstractScrollArea::focusOutEvent(event);
}
