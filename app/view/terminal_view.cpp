#include "view/terminal_view.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_highlighter.h"
#include "view/terminal_line_index.h"
#include "view/terminal_painter.h"

namespace {

// Ctrl+wheel: one font size step per notch.
constexpr int kWheelNotch = 120;
// Rows kept laid out beyond the visible ones, so a small scroll reuses them.
constexpr qsizetype kLayoutMargin = 8;
// A region of more pieces is painted as its bounding rectangle.
constexpr int kMaxPaintedPieces = 4;
// A drag held past an edge scrolls this often, by its distance past the edge
// up to a limit.
constexpr int kDragScrollMs = 40;
constexpr int kMaxDragScrollStep = 60;
// How far the text reported to an input method reaches on each side of the cursor.
constexpr qsizetype kSurroundingReach = 1024;

std::pair<qsizetype, qsizetype> ordered(const std::pair<qsizetype, qsizetype>& selection) {
    return {std::min(selection.first, selection.second),
            std::max(selection.first, selection.second)};
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

TerminalView::TerminalView(TerminalProvider* provider, QWidget* parent)
    : QAbstractScrollArea(parent), m_provider(provider),
      m_index(std::make_unique<TerminalLineIndex>(TerminalStyles::baseFont())) {
    setObjectName(QStringLiteral("terminalView"));
    setFrameShape(QFrame::NoFrame);
    // The view itself takes keys and input-method text; its viewport only draws.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhNone);
    viewport()->setFocusPolicy(Qt::NoFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(scrollStep());
    horizontalScrollBar()->setSingleStep(scrollStep());
    m_dragScrollTimer = new QTimer(this);
    m_dragScrollTimer->setInterval(kDragScrollMs);
    connect(m_dragScrollTimer, &QTimer::timeout, this, &TerminalView::dragScrollStep);

    m_index->rebuild(text());
    if (m_provider) {
        m_revision = m_provider->textRevision();
        connect(m_provider, &TerminalProvider::changed, this, &TerminalView::onModelChanged);
    }
    updateScrollRanges();
}

TerminalView::~TerminalView() = default;

QStringView TerminalView::text() const {
    return m_provider ? QStringView(m_provider->terminalContent()) : QStringView();
}

qsizetype TerminalView::cursorOffset() const {
    return m_provider ? m_provider->cursorOffset() : 0;
}

std::optional<std::pair<qsizetype, qsizetype>> TerminalView::selection() const {
    return m_selection;
}

void TerminalView::clearSelection() {
    setSelection(std::nullopt);
}

void TerminalView::selectAll() {
    const qsizetype length = text().size();
    if (length > 0) {
        setSelection(std::pair<qsizetype, qsizetype>{0, length});
    }
}

void TerminalView::followEdits(const std::optional<QList<TerminalProvider::TextEdit>>& edits) {
    if (!m_selection) {
        return;
    }
    // A click's collapsed selection only placed the cursor; an edit ends it.
    if (!edits || m_selection->first == m_selection->second) {
        // The journal no longer reaches back: where the characters went is unknown.
        setSelection(std::nullopt);
        return;
    }
    auto [anchor, extent] = *m_selection;
    const bool forward = anchor <= extent;
    auto [start, end] = ordered(*m_selection);
    for (const TerminalProvider::TextEdit& edit : *edits) {
        const qsizetype removedEnd = edit.position + edit.removed;
        if (edit.removed > 0 && edit.position < end && removedEnd > start) {
            setSelection(std::nullopt); // its characters are gone
            return;
        }
        const qsizetype shift = edit.inserted - edit.removed;
        if (removedEnd <= start) {
            start += shift;
            end += shift;
        } else if (edit.position < end) {
            end += edit.inserted; // typed inside the selection
        }
    }
    setSelection(forward ? std::pair{start, end} : std::pair{end, start});
}

bool TerminalView::isLaidOut() const {
    return m_laidOut;
}

int TerminalView::horizontalViewportWidth() const {
    return std::max(0, viewport()->width() - 2 * inset);
}

QPointF TerminalView::textOrigin() const {
    return QPointF(inset - horizontalScrollBar()->value(), inset - verticalScrollBar()->value());
}

QRect TerminalView::textClip() const {
    return QRect(inset, 0, horizontalViewportWidth(), viewport()->height());
}

QRect TerminalView::viewportRect(const QRectF& textRect) const {
    return textRect.translated(textOrigin()).toAlignedRect().adjusted(-1, -1, 1, 1);
}

QRect TerminalView::rowsRect(qsizetype first, qsizetype last) const {
    const qreal lineHeight = m_index->lineHeight();
    const qreal top = textOrigin().y() + qreal(first) * lineHeight;
    const qreal bottom = textOrigin().y() + qreal(last + 1) * lineHeight;
    const QRect viewportArea = viewport()->rect();
    const qreal clippedBottom = std::min<qreal>(bottom, viewportArea.bottom() + 1);
    const qreal clippedTop = std::max<qreal>(top, viewportArea.top());
    if (clippedBottom <= clippedTop) {
        return {};
    }
    return QRectF(0, clippedTop, viewportArea.width(), clippedBottom - clippedTop).toAlignedRect();
}

QPointF TerminalView::caretPoint(qsizetype offset) const {
    const QStringView content = text();
    if (content.isEmpty()) {
        return {};
    }
    // Between an edit and its notification the index may lag behind.
    if (m_index->textLength() != content.size()) {
        return caretPointIn(content, offset, fontPixels());
    }
    offset = std::clamp<qsizetype>(offset, 0, content.size());
    const qsizetype line = m_index->lineAt(offset);
    return QPointF(m_index->cursorToX(content, line, offset - m_index->lineStart(line)),
                   qreal(line) * m_index->lineHeight());
}

QPointF TerminalView::caretPointIn(QStringView text, qsizetype offset, int fontPixels) {
    if (text.isEmpty()) {
        return {};
    }
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const qsizetype start = offset == 0 ? 0 : text.lastIndexOf(u'\n', offset - 1) + 1;
    qsizetype end = text.indexOf(u'\n', offset);
    if (end < 0) {
        end = text.size();
    }
    const qsizetype line = text.first(start).count(u'\n');
    TerminalLineIndex index(TerminalStyles::baseFont(fontPixels));
    const QStringView lineText = text.mid(start, end - start);
    index.rebuild(lineText);
    return QPointF(index.cursorToX(lineText, 0, offset - start), qreal(line) * index.lineHeight());
}

qsizetype TerminalView::offsetAt(QPoint viewportPosition) const {
    const QStringView content = text();
    if (content.isEmpty() || m_index->textLength() != content.size()) {
        return 0;
    }
    const QPointF point = QPointF(viewportPosition) - textOrigin();
    const qsizetype line = std::clamp<qsizetype>(
        qsizetype(std::floor(point.y() / m_index->lineHeight())), 0, m_index->lineCount() - 1);
    const qsizetype column = m_index->xToCursor(content, line, point.x());
    const qsizetype start = m_index->lineStart(line);
    return start + std::clamp<qsizetype>(column, 0, m_index->lineEnd(line) - start);
}

QString TerminalView::linkAt(QPoint viewportPosition) const {
    const QStringView content = text();
    if (!textClip().contains(viewportPosition) || m_index->textLength() != content.size()) {
        return {};
    }
    const QPointF point = QPointF(viewportPosition) - textOrigin();
    const qsizetype line = qsizetype(std::floor(point.y() / m_index->lineHeight()));
    if (point.y() < 0 || line >= m_index->lineCount()) {
        return {};
    }
    const QStringView lineText = m_index->lineText(content, line);
    // Only the span under the point is laid out, whatever the line's length.
    const qsizetype column = m_index->xToCursor(content, line, point.x());
    const RunSpans spans = m_index->runsAround(content, line, column);
    for (const RunSpan& span : spans) {
        if (span.urlLength == 0 || column < span.start || column > span.start + span.length) {
            continue;
        }
        const qreal left = m_index->cursorToX(content, line, span.start);
        const qreal right = m_index->cursorToX(content, line, span.start + span.length);
        if (point.x() >= left && point.x() < right) {
            return lineText.mid(span.urlStart, span.urlLength).toString();
        }
    }
    return {};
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
    m_cursorOpacity = opacity;
    // A blink step repaints the bar's own rectangle only.
    if (const auto caret = m_paintedCaret ? m_paintedCaret : visibleCaret()) {
        damage(viewportRect(TerminalPainter::cursorBarRect(*caret, metrics())));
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

void TerminalView::setFontPixels(int pixels) {
    pixels =
        std::clamp(pixels, TerminalMetrics::minimumFontPixels, TerminalMetrics::maximumFontPixels);
    if (pixels == fontPixels()) {
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Where the cursor bar stands in the viewport now; an operator who zooms
    // while at the prompt expects to find its row in the same place afterwards.
    const QRectF bar = TerminalPainter::cursorBarRect(caretPoint(cursorOffset()), metrics())
                           .translated(textOrigin());
    const bool rowInSight = bar.top() >= 0 && bar.bottom() <= viewport()->height();
    const bool columnInSight =
        bar.left() >= inset && bar.right() <= inset + horizontalViewportWidth();
    const qreal scale = qreal(pixels) / qreal(fontPixels());
    // Otherwise the reader's place in the text is kept: the same (fractional)
    // row at the top. Within the top inset nothing moves. Sideways the text
    // keeps its share of the line width at the left (a text at the left edge
    // stays there), moving only as far as a cursor in sight needs to stay so.
    const qreal top = vertical->value() <= inset ? vertical->value()
                                                 : (vertical->value() - inset) * scale + inset;
    const qreal left = horizontal->value() * scale;

    m_index->setFont(TerminalStyles::baseFont(pixels), text());
    vertical->setSingleStep(scrollStep());
    horizontal->setSingleStep(scrollStep());
    updateScrollRanges();

    const QPointF caret = caretPoint(cursorOffset());
    qreal verticalTarget = top;
    if (rowInSight) {
        const qreal height = viewport()->height();
        const qreal barHeight = metrics().cursorBarHeight();
        verticalTarget = inset + caret.y() - bar.top();
        // A larger bar at the bottom edge moves up to stay whole.
        verticalTarget = std::max(verticalTarget, inset + caret.y() + barHeight - height);
        verticalTarget = std::min(verticalTarget, inset + caret.y());
    }
    qreal horizontalTarget = left;
    if (columnInSight) {
        horizontalTarget = std::min(horizontalTarget, caret.x());
        horizontalTarget = std::max(horizontalTarget, caret.x() + TerminalStyles::cursorBarWidth -
                                                          horizontalViewportWidth());
    }
    // Rounded down, the row at the top stays the same row.
    verticalTarget = rowInSight ? std::round(verticalTarget) : std::floor(verticalTarget);
    vertical->setValue(int(std::clamp<qreal>(verticalTarget, 0, vertical->maximum())));
    horizontal->setValue(
        int(std::lround(std::clamp<qreal>(horizontalTarget, 0, horizontal->maximum()))));

    if (!m_preedit.isEmpty()) {
        setPreedit(m_preedit, m_preeditAttributes); // laid out in the new font
    }
    m_paintedCaret.reset();
    m_paintedPreedit.reset();
    viewport()->update();
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImFont | Qt::ImCursorRectangle);
    }
    emit fontPixelsChanged(pixels);
}

void TerminalView::onModelChanged() {
    if (!m_provider) {
        return;
    }
    const QStringView content = text();
    TerminalLineIndex::Damage damage;
    const quint64 revision = m_provider->textRevision();
    if (revision != m_revision) {
        const auto edits = m_provider->editsSince(m_revision);
        damage = edits ? m_index->applyEdits(content, *edits) : m_index->rebuild(content);
        m_revision = revision;
        followEdits(edits);
    } else if (content.size() != m_index->textLength()) {
        damage = m_index->rebuild(content);
    }
    updateScrollRanges();

    if (damage.full) {
        this->damage(viewport()->rect());
    } else if (damage.removedLines > 0 || damage.insertedLines > 0) {
        // Rows below an added or removed line all move; otherwise only the
        // edited rows change.
        const qsizetype last = damage.removedLines == damage.insertedLines
                                   ? damage.firstLine + damage.insertedLines - 1
                                   : std::numeric_limits<qsizetype>::max() / 2;
        this->damage(rowsRect(damage.firstLine, last));
    }
    updateCaret();
}

std::optional<QPointF> TerminalView::visibleCaret() const {
    // While composing, the input method's own cursor stands in for the bar.
    if (!m_cursorBarVisible || !m_preedit.isEmpty()) {
        return std::nullopt;
    }
    return caretPoint(cursorOffset());
}

void TerminalView::updateCaret() {
    const auto preedit = preeditRect();
    if (preedit != m_paintedPreedit) {
        for (const auto& area : {m_paintedPreedit, preedit}) {
            if (area) {
                damage(viewportRect(*area));
            }
        }
    }
    updateInputMethod();
    const auto caret = visibleCaret();
    if (caret == m_paintedCaret) {
        return;
    }
    if (m_paintedCaret) {
        damage(viewportRect(TerminalPainter::cursorBarRect(*m_paintedCaret, metrics())));
    }
    if (caret) {
        damage(viewportRect(TerminalPainter::cursorBarRect(*caret, metrics())));
    }
}

void TerminalView::updateScrollRanges() {
    const int width = viewport()->width();
    const int height = viewport()->height();
    const qreal contentHeight = inset + qreal(m_index->lineCount()) * m_index->lineHeight() +
                                height * m_bottomInsetFraction;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(std::max(1, height));
    vertical->setRange(0, std::max(0, int(std::ceil(contentHeight - height))));

    // The text's box is at least the area's full width while the horizontal
    // view is narrower by the insets, so the text can always move a little.
    // It reaches past the widest line by the cursor bar, which is drawn
    // behind a line's last character.
    const int horizontalView = horizontalViewportWidth();
    const qreal contentWidth =
        std::max<qreal>(width, m_index->maxLineWidth() + TerminalStyles::cursorBarWidth);
    QScrollBar* horizontal = horizontalScrollBar();
    const int pageStep = std::max(1, horizontalView);
    const int maximum = std::max(0, int(std::ceil(contentWidth - horizontalView)));
    const bool onlyPageChanged =
        horizontal->pageStep() != pageStep && horizontal->maximum() == maximum;
    horizontal->setPageStep(pageStep);
    horizontal->setRange(0, maximum);
    // The page step has no signal of its own; the scroll strip follows the
    // range signal, so a resize that keeps the range must still reach it.
    if (onlyPageChanged)
        emit horizontal->rangeChanged(horizontal->minimum(), horizontal->maximum());
}

void TerminalView::setSelection(std::optional<std::pair<qsizetype, qsizetype>> selection) {
    if (selection == m_selection) {
        return;
    }
    const auto previous = m_selection;
    m_selection = selection;
    for (const auto& range : {previous, selection}) {
        if (range) {
            const auto [start, end] = ordered(*range);
            damage(rowsRect(m_index->lineAt(start), m_index->lineAt(end)));
        }
    }
    emit selectionChanged();
}

void TerminalView::paintEvent(QPaintEvent* event) {
    m_laidOut = true;
    QPainter painter(viewport());
    const QStringView content = text();
    if (m_index->textLength() != content.size()) {
        m_index->rebuild(content);
    }
    TerminalPainter::Frame frame;
    frame.textClip = textClip();
    frame.textOrigin = textOrigin();
    if (m_selection) {
        frame.selection = ordered(*m_selection);
    }
    frame.caret = visibleCaret();
    frame.cursorOpacity = m_cursorOpacity;
    if (m_preeditLayout) {
        frame.preedit = TerminalPainter::Preedit{m_preeditLayout.get(), caretPoint(cursorOffset()),
                                                 m_preeditCursor};
    }
    const QRegion& region = event->region();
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
    m_index->trimLayouts(first - kLayoutMargin, last + kLayoutMargin,
                         m_index->lineAt(cursorOffset()));
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

void TerminalView::scrollContentsBy(int dx, int dy) {
    if (dy != 0) {
        viewport()->scroll(0, dy);
    }
    if (dx != 0) {
        // Only the horizontal view moves sideways; the insets stay put.
        viewport()->scroll(dx, 0, textClip());
    }
    updateInputMethod();
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (!m_preedit.isEmpty()) {
        // A click ends the composition where it stands, as in a text field.
        QGuiApplication::inputMethod()->commit();
    }
    m_pressed = true;
    m_dragging = false;
    m_wordSelected = false;
    m_pressPosition = event->position().toPoint();
    m_pressOffset = offsetAt(m_pressPosition);
    m_pressLink = linkAt(m_pressPosition);
    clearSelection();
    event->accept();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        viewport()->setCursor(linkAt(position).isEmpty() ? Qt::IBeamCursor
                                                         : Qt::PointingHandCursor);
        return;
    }
    if (m_wordSelected) {
        return;
    }
    if (!m_dragging &&
        (position - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
    }
    if (m_dragging) {
        m_dragPosition = position;
        setSelection(std::pair{m_pressOffset, offsetAt(position)});
        // Held past an edge, the view scrolls on and the selection follows.
        if (viewport()->rect().contains(position)) {
            m_dragScrollTimer->stop();
        } else if (!m_dragScrollTimer->isActive()) {
            m_dragScrollTimer->start();
        }
    }
    event->accept();
}

void TerminalView::dragScrollStep() {
    if (!m_dragging) {
        m_dragScrollTimer->stop();
        return;
    }
    const QRect area = viewport()->rect();
    const auto beyond = [](int value, int low, int high) {
        const int distance = value < low ? value - low : value > high ? value - high : 0;
        return std::clamp(distance, -kMaxDragScrollStep, kMaxDragScrollStep);
    };
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    vertical->setValue(vertical->value() + beyond(m_dragPosition.y(), area.top(), area.bottom()));
    horizontal->setValue(horizontal->value() +
                         beyond(m_dragPosition.x(), area.left(), area.right()));
    setSelection(std::pair{m_pressOffset, offsetAt(m_dragPosition)});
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
    m_dragScrollTimer->stop();
    event->accept();
    if (m_wordSelected || m_dragging) {
        m_dragging = false;
        return;
    }
    if (!m_pressLink.isEmpty() && linkAt(event->position().toPoint()) == m_pressLink) {
        // The link takes the tap; the selection stays as it is.
        emit linkActivated(m_pressLink);
    } else {
        setSelection(std::pair{m_pressOffset, m_pressOffset});
    }
    emit primaryTapped();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QStringView content = text();
    const qsizetype offset = offsetAt(event->position().toPoint());
    qsizetype start = offset;
    qsizetype end = offset;
    while (start > 0 && isWordCharacter(content[start - 1])) {
        --start;
    }
    while (end < content.size() && isWordCharacter(content[end])) {
        ++end;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = event->position().toPoint();
    m_pressOffset = offset;
    m_pressLink.clear();
    if (start < end) {
        m_wordSelected = true;
        setSelection(std::pair{start, end});
    }
    event->accept();
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Zooms instead of scrolling; a fine-grained wheel adds up to whole notches.
        const int turn = angle.y() != 0 ? angle.y() : angle.x();
        if ((turn > 0) != (m_zoomWheelAngle > 0)) {
            m_zoomWheelAngle = 0;
        }
        m_zoomWheelAngle += turn;
        const int steps = m_zoomWheelAngle / kWheelNotch;
        if (steps != 0) {
            m_zoomWheelAngle -= steps * kWheelNotch;
            emit zoomRequested(steps);
        }
        event->accept();
        return;
    }
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    if (!sideways && !(event->modifiers() & Qt::ShiftModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    int delta = 0;
    if (!pixels.isNull()) {
        delta = sideways ? pixels.x() : pixels.y();
    } else {
        delta = (sideways ? angle.x() : angle.y()) * 3 * scrollStep() / kWheelNotch;
    }
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
    event->accept();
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
    const QRegion region = std::move(*m_typedDamage);
    m_typedDamage.reset();
    if (!region.isEmpty()) {
        viewport()->repaint(region);
    }
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    // Applied here, in this event: keys queued behind it see its result.
    bool handled = false;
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
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            emit textCommitted(event->commitString(), event->replacementStart(),
                               event->replacementLength());
        }
        setPreedit(event->preeditString(), event->attributes());
    });
    event->accept();
}

void TerminalView::setPreedit(const QString& text,
                              const QList<QInputMethodEvent::Attribute>& attributes) {
    if (text.isEmpty() && m_preedit.isEmpty()) {
        return;
    }
    m_preedit = text;
    m_preeditAttributes = attributes;
    m_preeditCursor = -1;
    m_preeditLayout.reset();
    if (!text.isEmpty()) {
        QTextCharFormat base = TerminalStyles::format(TerminalRunStyle::Base);
        base.setFontUnderline(true);
        QList<QTextLayout::FormatRange> formats{{0, int(text.size()), base}};
        m_preeditCursor = int(text.size());
        for (const QInputMethodEvent::Attribute& attribute : attributes) {
            if (attribute.type == QInputMethodEvent::TextFormat) {
                const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
                if (format.isValid() && attribute.length > 0) {
                    formats.append({attribute.start, attribute.length, format});
                }
            } else if (attribute.type == QInputMethodEvent::Cursor) {
                m_preeditCursor = attribute.length > 0
                                      ? int(std::clamp<qsizetype>(attribute.start, 0, text.size()))
                                      : -1;
            }
        }
        m_preeditLayout = std::make_unique<QTextLayout>(text, m_index->font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        m_preeditLayout->setTextOption(option);
        m_preeditLayout->setFormats(formats);
        m_preeditLayout->beginLayout();
        QTextLine line = m_preeditLayout->createLine();
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
        line.setPosition(QPointF(0, m_index->baseline() - line.ascent()));
        m_preeditLayout->endLayout();
    }
    updateCaret();
}

std::optional<QRectF> TerminalView::preeditRect() const {
    if (!m_preeditLayout) {
        return std::nullopt;
    }
    return TerminalPainter::preeditRect({m_preeditLayout.get(), caretPoint(cursorOffset()), 0},
                                        metrics());
}

QRect TerminalView::cursorRectangle() const {
    const QRectF bar = TerminalPainter::cursorBarRect(caretPoint(cursorOffset()), metrics());
    return bar.translated(textOrigin() + viewport()->geometry().topLeft()).toAlignedRect();
}

void TerminalView::updateInputMethod() {
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition |
                                               Qt::ImSurroundingText | Qt::ImAnchorPosition);
    }
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QStringView content = text();
    const qsizetype cursor = std::clamp<qsizetype>(cursorOffset(), 0, content.size());
    // The cursor's line, cut to a window around the cursor so that a very
    // long line is not copied to the input method on every key.
    const qsizetype windowStart = std::max<qsizetype>(0, cursor - kSurroundingReach);
    qsizetype lineStart =
        windowStart + content.mid(windowStart, cursor - windowStart).lastIndexOf(u'\n') + 1;
    if (lineStart > 0 && lineStart < cursor && content[lineStart].isLowSurrogate()) {
        ++lineStart;
    }
    const QStringView after = content.mid(cursor, kSurroundingReach);
    qsizetype lineEnd = after.indexOf(u'\n');
    lineEnd = cursor + (lineEnd < 0 ? after.size() : lineEnd);
    if (lineEnd > cursor && lineEnd < content.size() && content[lineEnd - 1].isHighSurrogate()) {
        --lineEnd;
    }
    const int column = int(cursor - lineStart);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRectangle();
    case Qt::ImFont:
        return m_index->font();
    case Qt::ImHints:
        return int(inputMethodHints());
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return column;
    case Qt::ImAbsolutePosition:
        return cursor;
    case Qt::ImSurroundingText:
        return content.mid(lineStart, lineEnd - lineStart).toString();
    case Qt::ImTextBeforeCursor:
        return content.mid(lineStart, column).toString();
    case Qt::ImTextAfterCursor:
        return content.mid(cursor, lineEnd - cursor).toString();
    case Qt::ImCurrentSelection:
        return QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    // Qt commits a composition when the focus moves; whatever is left over
    // must not stay drawn at the cursor.
    setPreedit(QString(), {});
    QAbstractScrollArea::focusOutEvent(event);
}
