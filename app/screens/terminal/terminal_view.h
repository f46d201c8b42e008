#pragma once

// The terminal area's text view: draws the screen text of the session model
// with its coloured runs and the cursor bar, scrolls in both directions and
// reports mouse selection. It keeps a line index and per-line cached runs and
// lays out and paints only the visible lines.

#include <QAbstractScrollArea>
#include <QPointF>
#include <optional>
#include <utility>

class TerminalProvider;

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TerminalView(TerminalProvider* provider, QWidget* parent = nullptr);
    ~TerminalView() override;

    // Start and end offsets as the user made them (start after end for a
    // backward selection; equal for a click without drag); nullopt for none.
    std::optional<std::pair<qsizetype, qsizetype>> selection() const;
    void clearSelection();

    // Caret point before `offset` (clamped), relative to the text's top-left corner.
    QPointF caretPoint(qsizetype offset) const;
    // True once the text has been laid out for the first time.
    bool isLaidOut() const;

    void setCursorBarVisible(bool visible);  // false while text is selected
    void setCursorOpacity(qreal opacity);    // the blink value
    void setBottomInsetFraction(double fraction);  // 0.2, or 0.05 with an on-screen keyboard

signals:
    void selectionChanged();
    void primaryTapped();
    void secondaryReleased(QPoint globalPosition);
    void linkActivated(QString url);
};
