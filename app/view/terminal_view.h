#pragma once

// The terminal area's text view: draws the screen text of a text source (the
// session model) with its coloured runs and the cursor bar, scrolls in both
// directions and reports mouse selection. It keeps a line index and per-line cached runs and
// lays out and paints only the visible lines.
//
// It also takes the keyboard focus: each key goes to the key handler within
// its own event, and an input method composes at the terminal cursor (the
// preedit is drawn there; the model sees only the commit).
//
// Its parts: TerminalViewSelection (the selection through edits),
// TerminalPreedit (the composition), TerminalScroller (ranges, wheel, drag
// past an edge), TerminalScrollAnchor (the place kept through a zoom) and
// TerminalPainter (drawing).

#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <functional>
#include <memory>

#include "text/terminal_text_source.h"
#include "view/terminal_highlighter.h"
#include "view/terminal_metrics.h"
#include <optional>
#include <utility>

class TerminalLineIndex;
class TerminalPreedit;
class TerminalScroller;
class TerminalViewSelection;

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Reads the text only through `source` (the session model is one).
    explicit TerminalView(const TerminalTextSource* source, QWidget* parent = nullptr);
    ~TerminalView() override;

    // Start and end offsets as the user made them (start after end for a
    // backward selection; equal for a click without drag); nullopt for none.
    std::optional<std::pair<qsizetype, qsizetype>> selection() const;
    void clearSelection();
    // Selects the whole screen text (nothing when it is empty).
    void selectAll();
    // Selects from `anchor` to `extent` (clamped to the text) as a drag
    // between them would; equal ends select nothing.
    void select(qsizetype anchor, qsizetype extent);

    // Caret point before `offset` (clamped), relative to the text's top-left corner.
    QPointF caretPoint(qsizetype offset) const;
    // True once the text has been laid out for the first time.
    bool isLaidOut() const;

    void setCursorBarVisible(bool visible);       // false while text is selected
    void setCursorOpacity(qreal opacity);         // the blink value
    void setBottomInsetFraction(double fraction); // 0.2, or 0.05 with an on-screen keyboard

    // The caret point of `offset` in any text, laid out as the view lays out
    // its own at `fontPixels`; for texts that are not the session model's.
    static QPointF caretPointIn(QStringView text, qsizetype offset,
                                int fontPixels = TerminalMetrics::defaultFontPixels);

    // The terminal font's pixel size, clamped to TerminalMetrics' range.
    // A change measures the text anew and keeps the cursor where it was in
    // sight (or, when it was out of sight, the top line where it was).
    int fontPixels() const;
    void setFontPixels(int pixels);
    // Row height, cursor bar and the other sizes at the present font size.
    const TerminalMetrics& metrics() const;
    // Width of the horizontal view the text is shown in (the area less its insets).
    int horizontalViewportWidth() const;
    // The text offset under a viewport position, as a click places it.
    qsizetype offsetAt(QPoint viewportPosition) const;
    // The link address under a viewport position; empty when there is none.
    QString linkAt(QPoint viewportPosition) const;
    // The run under a viewport position that a tap acts on: a link or an
    // actionable code, with where it lies; nullopt over anything else.
    struct RunHit {
        qsizetype line = 0;
        qsizetype lineStart = 0; // offset of the line in the text
        RunSpan span;
        QString text;    // the run's own text (a link's label)
        QString url;     // a link's address; empty for a code
        QRectF textRect; // the run's place in text coordinates
    };
    std::optional<RunHit> runAt(QPoint viewportPosition) const;
    // What hovering the run shows: a link's real target, a code's meaning.
    QString toolTipFor(const RunHit& hit) const;
    // What a screen reader names the run: a link's text, a code's action.
    QString nameFor(const RunHit& hit) const;
    // The tooltip for the text at a viewport position: a link's target, a
    // class's seats, a status's meaning, an airport's or airline's name.
    QString toolTipAt(QPoint viewportPosition) const;

    // Seats a class code sells ("人数", 1 to 9).
    int seats() const { return m_seats; }
    void setSeats(int seats);
    // What a tap on the run places (a code's entry); empty for a link.
    QString entryFor(const RunHit& hit) const;
    // The links and codes of the answer above the cursor line, in order.
    QList<RunHit> actionsAbove() const;
    // The links and codes of the rows in sight, in order (what a screen reader is offered).
    QList<RunHit> actionsInSight() const;
    // A place in text coordinates on the screen.
    QRect globalRect(const QRectF& textRect) const;
    // Keyboard stepping through them: the chosen one is framed; Enter acts
    // on it, Esc leaves. false when there is nothing to step to.
    bool stepAction(int direction);
    const std::optional<RunHit>& chosenAction() const { return m_chosen; }
    void leaveActions();
    // Acts on a run as a tap does (a screen reader's press comes here too).
    void activate(const RunHit& hit, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    const TerminalLineIndex& lineIndex() const { return *m_index; }
    // What the view shows; null once the source is gone.
    const TerminalTextSource* textSource() const { return m_source; }

    // Handles a key-down or key-repeat event; false lets the key travel on.
    using KeyHandler = std::function<bool(QKeyEvent*)>;
    void setKeyHandler(KeyHandler handler);

    // The input method's composition in progress; empty when there is none.
    QString preeditText() const;
    // The terminal cursor's bar in the view's own coordinates, where
    // composition is drawn and candidate windows open.
    QRect cursorRectangle() const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    static constexpr int inset = 12; // left, top and right of the text

signals:
    void selectionChanged();
    void primaryTapped();
    void secondaryReleased(QPoint globalPosition);
    // A link was tapped: `url` is where it goes, `shown` the text it shows.
    void linkActivated(QString url, QString shown);
    // An input method committed `text`, replacing `replacementLength` code
    // units that start `replacementStart` from the cursor.
    void textCommitted(QString text, int replacementStart, int replacementLength);
    void fontPixelsChanged(int pixels);
    // Ctrl and the wheel asked for a larger (steps > 0) or smaller font.
    void zoomRequested(int steps);
    // A screen reader asked to move the cursor to `offset`; whoever owns the
    // text decides.
    void cursorRequested(qsizetype offset);
    // A code was tapped: `entry` goes behind the prompt, unsent.
    void entryRequested(QString entry);
    // An element number was Shift+tapped: `text` goes in at the cursor.
    void insertRequested(QString text);
    // The chosen code changed: its description, empty when stepping ended.
    void actionChosen(QString description);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void onModelChanged();
    void applyModelChange();
    void updateScrollRanges();
    int scrollStep() const;
    QStringView text() const;
    qsizetype cursorOffset() const;
    QPointF textOrigin() const;
    QRect textClip() const;
    QRect viewportRect(const QRectF& textRect) const;
    QRect rowsRect(qsizetype first, qsizetype last) const;
    // What the cursor bar at a caret point covers, in the viewport.
    QRect caretRect(const QPointF& caret) const;
    std::optional<QPointF> visibleCaret() const;
    void updateCaret();
    void setSelection(std::optional<std::pair<qsizetype, qsizetype>> selection);
    // Repaints what the selection covered `before` and covers now.
    void selectionMoved(std::optional<std::pair<qsizetype, qsizetype>> before);
    void setPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes);
    std::optional<QRectF> preeditRect() const; // text coordinates
    void updateInputMethod();
    // Marks a viewport area for repainting; collected while a typed change is applied.
    void damage(const QRect& rect);
    void repaintTyped(const std::function<void()>& apply);
    // The release of a tap on a link or code that was pressed: true when it acted.
    bool tapRun(QPoint position, Qt::KeyboardModifiers modifiers);
    // Enter and Esc while a code is chosen; any other key leaves it.
    bool chosenActionKey(QKeyEvent* event);
    QList<RunHit> actionsIn(qsizetype firstLine, qsizetype lastLine) const;

    QPointer<const TerminalTextSource> m_source;
    std::unique_ptr<TerminalLineIndex> m_index; // mutable through const: a cache
    quint64 m_revision = 0;
    quint64 m_droppedLines = 0; // the buffer's count at the last look
    std::unique_ptr<TerminalViewSelection> m_selection;
    std::optional<QPointF> m_paintedCaret; // where the bar was last drawn, text coordinates
    bool m_cursorBarVisible = true;
    qreal m_cursorOpacity = 1;
    double m_bottomInsetFraction = 0.2;
    bool m_laidOut = false;
    TerminalScroller* m_scroller = nullptr;

    // keys and the input method
    KeyHandler m_keyHandler;
    std::unique_ptr<TerminalPreedit> m_preedit;
    std::optional<QRectF> m_paintedPreedit;
    std::optional<QRegion> m_typedDamage; // set while a key or commit is applied
    bool m_paintedInTurn = false;         // a change was painted at once in this turn

    // the left button's gesture
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_wordSelected = false;
    QPoint m_pressPosition;
    qsizetype m_pressOffset = 0;
    std::optional<RunHit> m_pressHit; // the link or code pressed

    // acting on answers
    int m_seats = 1;
    std::optional<RunHit> m_chosen; // the code stepped to by keys
};
