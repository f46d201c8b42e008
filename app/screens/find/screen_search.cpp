#include "screens/find/screen_search.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

#include "providers/terminal_provider.h"

namespace {

// Where a position before an edit lies after it; a position inside the
// removed range collapses onto the edit's start.
qsizetype mapStart(qsizetype p, const TerminalProvider::TextEdit& edit) {
    if (p < edit.position)
        return p;
    if (p >= edit.position + edit.removed)
        return p + edit.inserted - edit.removed;
    return edit.position;
}

qsizetype mapEnd(qsizetype p, const TerminalProvider::TextEdit& edit) {
    if (p <= edit.position)
        return p;
    if (p >= edit.position + edit.removed)
        return p + edit.inserted - edit.removed;
    return edit.position + edit.inserted;
}

} // namespace

ScreenSearch::ScreenSearch(TerminalProvider* provider, QObject* parent)
    : QObject(parent), m_provider(provider), m_scanTimer(new QTimer(this)) {
    m_scanTimer->setSingleShot(true);
    m_scanTimer->setInterval(0);
    connect(m_scanTimer, &QTimer::timeout, this, [this] {
        if (!scanSome(sliceBudgetMs))
            scheduleScan();
        emit changed();
    });
    if (provider) {
        m_revision = provider->textRevision();
        connect(provider, &TerminalProvider::changed, this, &ScreenSearch::onModelChanged);
    }
}

ScreenSearch::~ScreenSearch() = default;

void ScreenSearch::setQuery(const QString& query) {
    if (query == m_query)
        return;
    // Typing on keeps the place: the next search starts where the current match is.
    if (m_current)
        m_anchor = *m_current;
    m_query = query;
    restart();
}

void ScreenSearch::setCaseSensitive(bool caseSensitive) {
    const Qt::CaseSensitivity wanted = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (wanted == m_caseSensitive)
        return;
    m_caseSensitive = wanted;
    if (m_current)
        m_anchor = *m_current;
    restart();
}

void ScreenSearch::restart() {
    m_scanTimer->stop();
    m_matches.clear();
    m_current.reset();
    m_complete = true;
    if (m_provider)
        m_revision = m_provider->textRevision();
    if (m_query.isEmpty() || !m_provider) {
        emit changed();
        return;
    }
    const qsizetype length = m_provider->terminalContent().size();
    const qsizetype anchor = m_anchor >= 0 ? m_anchor : m_provider->cursorOffset();
    m_backTo = std::clamp<qsizetype>(anchor + 1, 0, length);
    m_forwardFrom = m_backTo;
    m_complete = false;
    // The nearest match now; the rest of the text in the turns that follow.
    if (!scanSome(sliceBudgetMs, true))
        scheduleScan();
    emit changed();
}

bool ScreenSearch::scanSome(int budgetMs, bool untilCurrent) {
    if (m_complete || !m_provider)
        return true;
    const qsizetype length = m_provider->terminalContent().size();
    QElapsedTimer clock;
    clock.start();
    do {
        if (m_backTo > 0) {
            const qsizetype from = std::max<qsizetype>(0, m_backTo - sliceLength);
            const QList<qsizetype> found = findIn(from, m_backTo);
            for (auto it = found.crbegin(); it != found.crend(); ++it)
                m_matches.prepend(*it);
            if (!m_current && !found.isEmpty())
                m_current = found.last();
            m_backTo = from;
        } else if (m_forwardFrom < length) {
            const qsizetype to = std::min(length, m_forwardFrom + sliceLength);
            const QList<qsizetype> found = findIn(m_forwardFrom, to);
            m_matches.append(found);
            if (!m_current && !found.isEmpty())
                m_current = found.first();
            m_forwardFrom = to;
        } else {
            m_complete = true;
        }
        // Once the current match is known, a short text is still finished at
        // once, while a long one goes on in the next turns.
    } while (!m_complete && clock.elapsed() < (untilCurrent && m_current ? 1 : budgetMs));
    return m_complete;
}

void ScreenSearch::scheduleScan() {
    m_scanTimer->start();
}

QList<qsizetype> ScreenSearch::findIn(qsizetype from, qsizetype to) const {
    QList<qsizetype> found;
    const QString& text = m_provider->terminalContent();
    const qsizetype n = m_query.size();
    from = std::max<qsizetype>(0, from);
    to = std::min(to, text.size());
    if (n == 0 || from >= to)
        return found;
    // A match may start in the range and end behind it.
    const qsizetype end = std::min(text.size(), to + n - 1);
    const QStringView haystack = QStringView(text).mid(from, end - from);
    qsizetype at = 0;
    while ((at = haystack.indexOf(m_query, at, m_caseSensitive)) >= 0 && from + at < to) {
        found.append(from + at);
        ++at;
    }
    return found;
}

void ScreenSearch::onModelChanged() {
    if (!m_provider || m_provider->textRevision() == m_revision)
        return;
    if (m_query.isEmpty()) {
        m_revision = m_provider->textRevision();
        return;
    }
    // A scan under way started from offsets the edits have moved.
    if (!m_complete || !followEdits()) {
        if (m_current)
            m_anchor = *m_current;
        restart();
        return;
    }
    emit changed();
}

bool ScreenSearch::followEdits() {
    const std::optional<QList<TerminalProvider::TextEdit>> edits =
        m_provider->editsSince(m_revision);
    if (!edits)
        return false;
    m_revision = m_provider->textRevision();
    const qsizetype n = m_query.size();
    // Start offsets that must be checked again in the final text.
    QList<std::pair<qsizetype, qsizetype>> dirty;
    std::optional<qsizetype> current = m_current;
    bool currentLost = false;
    for (const TerminalProvider::TextEdit& edit : *edits) {
        const qsizetype delta = edit.inserted - edit.removed;
        // Matches that reach into the removed range, or across the edit's
        // start, are broken; those behind it move.
        QList<qsizetype> kept;
        kept.reserve(m_matches.size());
        for (qsizetype start : std::as_const(m_matches)) {
            if (start + n <= edit.position)
                kept.append(start);
            else if (start >= edit.position + edit.removed)
                kept.append(start + delta);
        }
        m_matches = std::move(kept);
        if (current) {
            if (*current + n <= edit.position) {
            } else if (*current >= edit.position + edit.removed) {
                *current += delta;
            } else {
                current = edit.position;
                currentLost = true;
            }
        }
        for (auto& range : dirty)
            range = {mapStart(range.first, edit), mapEnd(range.second, edit)};
        dirty.append({edit.position - n + 1, edit.position + edit.inserted});
    }
    for (const auto& [from, to] : std::as_const(dirty))
        mergeIn(findIn(from, to));

    if (current &&
        (currentLost || !std::binary_search(m_matches.cbegin(), m_matches.cend(), *current))) {
        // The nearest match at or behind where the current one was.
        const auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), *current);
        if (it != m_matches.cend())
            current = *it;
        else if (!m_matches.isEmpty())
            current = m_matches.last();
        else
            current.reset();
    }
    if (!current && !m_matches.isEmpty()) {
        // The first match to appear: the nearest one at or before the cursor.
        const auto it =
            std::upper_bound(m_matches.cbegin(), m_matches.cend(), m_provider->cursorOffset());
        current = it != m_matches.cbegin() ? *std::prev(it) : m_matches.first();
    }
    m_current = current;
    return true;
}

void ScreenSearch::mergeIn(const QList<qsizetype>& found) {
    if (found.isEmpty())
        return;
    QList<qsizetype> merged;
    merged.reserve(m_matches.size() + found.size());
    std::set_union(m_matches.cbegin(), m_matches.cend(), found.cbegin(), found.cend(),
                   std::back_inserter(merged));
    m_matches = std::move(merged);
}

std::pair<qsizetype, qsizetype> ScreenSearch::matchesTouching(qsizetype from, qsizetype to) const {
    const qsizetype n = std::max<qsizetype>(1, m_query.size());
    const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(), from - n + 1);
    const auto last = std::lower_bound(first, m_matches.cend(), to);
    return {first - m_matches.cbegin(), last - m_matches.cbegin()};
}

qsizetype ScreenSearch::currentIndex() const {
    if (!m_current)
        return -1;
    const auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), *m_current);
    if (it == m_matches.cend() || *it != *m_current)
        return -1;
    return it - m_matches.cbegin();
}

void ScreenSearch::next() {
    step(1);
}

void ScreenSearch::previous() {
    step(-1);
}

void ScreenSearch::step(int direction) {
    if (m_matches.isEmpty())
        return;
    const qsizetype count = m_matches.size();
    qsizetype index = currentIndex();
    if (index < 0)
        index = direction > 0 ? 0 : count - 1;
    else
        index = (index + direction + count) % count;
    m_current = m_matches[index];
    emit changed();
}
