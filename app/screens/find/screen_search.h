#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <optional>
#include <utility>

#include "text/terminal_buffer.h"

class TerminalTextSource;
class QTimer;

// Finds every occurrence of a query in the screen text. A long text is
// scanned in slices from the anchor outwards, so the nearest match is known
// at once. What has been searched is held as ranges of the buffer: an edit
// drops the ranges it reached into, and only the text they held (and new
// text) is searched again.
class ScreenSearch : public QObject {
    Q_OBJECT

public:
    explicit ScreenSearch(const TerminalTextSource* source, QObject* parent = nullptr);
    ~ScreenSearch() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool caseSensitive() const { return m_caseSensitive == Qt::CaseSensitive; }
    void setCaseSensitive(bool caseSensitive);
    // Where a new search starts: the first current match is the nearest one
    // that starts at or before it (the newest output is at the bottom).
    void setAnchor(qsizetype offset) { m_anchor = offset; }

    // Start offsets of all matches found so far, ascending; each is
    // matchLength() code units long. Overlapping occurrences all count.
    const QList<qsizetype>& matches() const { return m_matches; }
    qsizetype matchLength() const { return m_query.size(); }
    // The index range [first, last) of the matches that touch [from, to).
    std::pair<qsizetype, qsizetype> matchesTouching(qsizetype from, qsizetype to) const;
    // -1 when there is no current match.
    qsizetype currentIndex() const;
    std::optional<qsizetype> currentMatch() const;
    // False while slices of the text are still to be searched.
    bool isComplete() const { return m_complete; }

    void next();
    void previous();

    // Time spent on the text per event-loop turn while a search runs.
    static constexpr int sliceBudgetMs = 6;
    static constexpr qsizetype sliceLength = qsizetype(1) << 16;

signals:
    // Matches or the current match changed; once per operation.
    void changed();

private:
    // A searched stretch: the matches that start in it, relative to its
    // start. Its range reaches behind the last start it covers by the query's
    // length less one, so an edit to any character of its matches drops it.
    struct Block {
        TerminalBuffer::Range range;
        qsizetype tail = 0; // from the end of the starts it covers to the range's end
        QList<qsizetype> starts;
        qsizetype startsEnd() const { return range.end() - tail; }
    };

    const TerminalBuffer* buffer() const;
    void restart();
    // Searches for a while (or until there is a current match); true when
    // everything is searched.
    bool scanSome(int budgetMs, bool untilCurrent = false);
    void scheduleScan();
    void onTextChanged();
    // Searches again what the edits since the last look reached into.
    void searchTouched();
    // The starts in [from, to) of the present text, as a block.
    Block searchBlock(qsizetype from, qsizetype to) const;
    void collectMatches();
    void setCurrent(qsizetype offset);
    void step(int direction);

    QPointer<const TerminalTextSource> m_source;
    QString m_query;
    Qt::CaseSensitivity m_caseSensitive = Qt::CaseInsensitive;
    qsizetype m_anchor = -1; // -1: the cursor
    QList<qsizetype> m_matches;
    std::deque<Block> m_blocks;     // in text order, covering [m_backTo, m_forwardFrom)
    TerminalBuffer::Mark m_current; // the current match's start
    quint64 m_revision = 0;
    bool m_complete = true;
    // Still to search: [0, m_backTo) backwards, then [m_forwardFrom, end).
    TerminalBuffer::Mark m_backTo;
    TerminalBuffer::Mark m_forwardFrom;
    QTimer* m_scanTimer = nullptr;
};
