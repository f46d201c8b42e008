#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

class TerminalProvider;
class QTimer;

// Finds every occurrence of a query in the session model's screen text.
// A long text is scanned in slices from the anchor outwards, so the nearest
// match is known at once; later output is followed through the model's edit
// journal instead of searching the whole text again.
class ScreenSearch : public QObject {
    Q_OBJECT

public:
    explicit ScreenSearch(TerminalProvider* provider, QObject* parent = nullptr);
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
    std::optional<qsizetype> currentMatch() const { return m_current; }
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
    void restart();
    // Searches for a while (or until there is a current match); true when
    // everything is searched.
    bool scanSome(int budgetMs, bool untilCurrent = false);
    void scheduleScan();
    void onModelChanged();
    bool followEdits();
    // Start offsets in [from, to) of the present text.
    QList<qsizetype> findIn(qsizetype from, qsizetype to) const;
    void mergeIn(const QList<qsizetype>& found);
    void step(int direction);

    QPointer<TerminalProvider> m_provider;
    QString m_query;
    Qt::CaseSensitivity m_caseSensitive = Qt::CaseInsensitive;
    qsizetype m_anchor = -1; // -1: the model's cursor
    QList<qsizetype> m_matches;
    std::optional<qsizetype> m_current;
    quint64 m_revision = 0;
    bool m_complete = true;
    // Still to search: [0, m_backTo) backwards, then [m_forwardFrom, length).
    qsizetype m_backTo = 0;
    qsizetype m_forwardFrom = 0;
    QTimer* m_scanTimer = nullptr;
};
