/*
 * Finds the starts of a query in a live text buffer, in short turns of the event loop. restart()
 * drops the old result and searches outward from an anchor; scanSome() grows the searched part
 * slice by slice, backwards to the start of the text and then forwards to its end. The result is
 * kept twice: as blocks tied to buffer ranges, and as one ascending list of absolute offsets in
 * m_matches. After an edit, onTextChanged() has searchTouched() repair the blocks, then
 * collectMatches() rebuilds the list, and then the current match is settled.
 */
#include "screens/find/screen_search.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

#include "text/terminal_text_source.h"

using Gravity = TerminalBuffer::Gravity;

ScreenSearch::ScreenSearch(const TerminalTextSource* source, QObject* parent)
    : QObject(parent), m_source(source), m_scanTimer(new QTimer(this)) {
    m_scanTimer->setSingleShot(true);
    m_scanTimer->setInterval(0);
    connect(m_scanTimer, &QTimer::timeout, this, [this] {
        if (!scanSome(sliceBudgetMs))
            scheduleScan();
        emit changed();
    });
    if (source) {
        m_revision = source->buffer().revision();
        connect(source, &TerminalTextSource::changed, this, &ScreenSearch::onTextChanged);
    }
}

ScreenSearch::~ScreenSearch() = default;

const TerminalBuffer* ScreenSearch::buffer() const {
    return m_source ? &m_source->buffer() : nullptr;
}

std::optional<qsizetype> ScreenSearch::currentMatch() const {
    const qsizetype current = m_current.offset();
    return current >= 0 ? std::optional(current) : std::nullopt;
}

void ScreenSearch::setCurrent(qsizetype offset) {
    // Text typed at its start goes before it, as the match moves on with it.
    m_current = buffer()->addMark(offset, Gravity::MoveAfter);
}

void ScreenSearch::setQuery(const QString& query) {
    if (query == m_query)
        return;
    // Typing on keeps the place: the next search starts where the current match is.
    if (const auto current = currentMatch())
        m_anchor = *current;
    m_query = query;
    restart();
}

void ScreenSearch::setCaseSensitive(bool caseSensitive) {
    const Qt::CaseSensitivity wanted = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (wanted == m_caseSensitive)
        return;
    m_caseSensitive = wanted;
    if (const auto current = currentMatch())
        m_anchor = *current;
    restart();
}

void ScreenSearch::restart() {
    m_scanTimer->stop();
    m_blocks.clear();
    m_matches.clear();
    m_current.reset();
    m_backTo.reset();
    m_forwardFrom.reset();
    m_complete = true;
    const TerminalBuffer* text = buffer();
    if (text)
        m_revision = text->revision();
    if (m_query.isEmpty() || !text) {
        emit changed();
        return;
    }
    const qsizetype anchor = m_anchor >= 0 ? m_anchor : text->cursor();
    // One past the anchor, so a match starting exactly on it falls in the backward part, which is
    // searched first: anchor 40 gives start 41 and backward starts 0 to 40.
    const qsizetype start = std::clamp<qsizetype>(anchor + 1, 0, text->size());
    // Text inserted at either frontier lies in the searched part, where an
    // edit is searched again at once; the parts still to search never grow.
    m_backTo = text->addMark(start, Gravity::StayBefore);
    m_forwardFrom = text->addMark(start, Gravity::MoveAfter);
    m_complete = false;
    // The nearest match now; the rest of the text in the turns that follow.
    if (!scanSome(sliceBudgetMs, true))
        scheduleScan();
    emit changed();
}

bool ScreenSearch::scanSome(int budgetMs, bool untilCurrent) {
    const TerminalBuffer* text = buffer();
    if (m_complete || !text)
        return true;
    QElapsedTimer clock;
    clock.start();
    // Runs at least one slice; the clock is read between slices, so a call may exceed its budget
    // by one slice.
    do {
        const qsizetype backTo = m_backTo.offset();
        const qsizetype forwardFrom = m_forwardFrom.offset();
        if (backTo > 0) {
            const qsizetype from = std::max<qsizetype>(0, backTo - sliceLength);
            Block block = searchBlock(from, backTo);
            // Prepended from last to first to keep the list ascending: from 100 with starts 3 and
            // 9 puts 109 in front, then 103.
            for (auto it = block.starts.crbegin(); it != block.starts.crend(); ++it)
                m_matches.prepend(from + *it);
            // Going backwards, the block's last start is the one nearest the anchor.
            if (!m_current.isValid() && !block.starts.isEmpty())
                setCurrent(from + block.starts.last());
            m_blocks.push_front(std::move(block));
            m_backTo.set(from);
        } else if (forwardFrom < text->size()) {
            const qsizetype to = std::min(text->size(), forwardFrom + sliceLength);
            Block block = searchBlock(forwardFrom, to);
            for (qsizetype start : std::as_const(block.starts))
                m_matches.append(forwardFrom + start);
            if (!m_current.isValid() && !block.starts.isEmpty())
                setCurrent(forwardFrom + block.starts.first());
            m_blocks.push_back(std::move(block));
            m_forwardFrom.set(to);
        } else {
            m_complete = true;
        }
        // Once the current match is known, a short text is still finished at
        // once, while a long one goes on in the next turns.
    } while (!m_complete && clock.elapsed() < (untilCurrent && m_current.isValid() ? 1 : budgetMs));
    return m_complete;
}

void ScreenSearch::scheduleScan() {
    m_scanTimer->start();
}

ScreenSearch::Block ScreenSearch::searchBlock(qsizetype from, qsizetype to) const {
    const TerminalBuffer& buffer = *this->buffer();
    const QString& text = buffer.text();
    const qsizetype n = m_query.size();
    Block block;
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    // A match may start in the range and end behind it.
    const qsizetype end = std::min(text.size(), to + n - 1);
    block.range = buffer.addRange(from, end);
    block.tail = end - to;
    const QStringView haystack = QStringView(text).mid(from, end - from);
    qsizetype at = 0;
    while ((at = haystack.indexOf(m_query, at, m_caseSensitive)) >= 0 && from + at < to) {
        // Relative to the block, so the starts stay right when an edit further up shifts the whole
        // block.
        block.starts.append(at);
        // One step, not n, so overlapping matches count: "aa" in "aaaa" starts at 0, 1 and 2.
        ++at;
    }
    return block;
}

void ScreenSearch::onTextChanged() {
    const TerminalBuffer* text = buffer();
    if (!text || text->revision() == m_revision)
        return;
    m_revision = text->revision();
    if (m_query.isEmpty())
        return;
    searchTouched();
    collectMatches();

    qsizetype current = m_current.offset();
    if (current >= 0 && !std::binary_search(m_matches.cbegin(), m_matches.cend(), current)) {
        // Its match is broken: the nearest match at or behind where it was.
        const auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), current);
        current = it != m_matches.cend() ? *it : m_matches.isEmpty() ? -1 : m_matches.last();
    }
    // While the scan is unfinished this is left to scanSome(), which picks the first match it
    // meets. With matches at 10, 50 and 90 and the cursor at 60, the choice is 50.
    if (current < 0 && !m_matches.isEmpty() && m_complete) {
        // The first match to appear: the nearest one at or before the cursor.
        const auto it = std::upper_bound(m_matches.cbegin(), m_matches.cend(), text->cursor());
        current = it != m_matches.cbegin() ? *std::prev(it) : m_matches.first();
    }
    if (current < 0)
        m_current.reset();
    else if (current != m_current.offset())
        setCurrent(current);
    emit changed();
}

// Rebuilds m_blocks so that their starts again cover the searched part without holes, in text
// order. Valid blocks are moved over with their matches; the stretches between them are searched
// again.
void ScreenSearch::searchTouched() {
    const qsizetype n = m_query.size();
    const qsizetype territoryStart = m_backTo.offset();
    const qsizetype territoryEnd = m_forwardFrom.offset();
    std::deque<Block> kept;
    qsizetype covered = territoryStart; // starts before it are held by `kept`
    // [covered, gapEnd) was edited (or its block dropped): matches starting
    // up to n - 1 before it may reach into it, so those are searched again
    // too, and a small block before it is taken in whole rather than split.
    const auto searchGap = [&](qsizetype gapEnd) {
        qsizetype from = std::max(territoryStart, covered - (n - 1));
        while (!kept.empty() && kept.back().startsEnd() > from) {
            Block& last = kept.back();
            const qsizetype start = last.range.start();
            if (from <= start || last.startsEnd() - start < sliceLength / 2) {
                from = start;
                kept.pop_back();
                continue;
            }
            // Shortens the block without touching its range: with covered at 1000 and n = 4, from
            // is 997, so starts from 997 on are dropped and the tail grows by 3.
            const auto cut =
                std::lower_bound(last.starts.cbegin(), last.starts.cend(), from - start);
            last.starts.erase(cut, last.starts.cend());
            last.tail += last.startsEnd() - from;
            break;
        }
        for (qsizetype at = from; at < gapEnd; at += sliceLength)
            kept.push_back(searchBlock(at, std::min(gapEnd, at + sliceLength)));
        covered = gapEnd;
    };
    bool dropped = false;
    for (Block& block : m_blocks) {
        // An invalid block gives no position to search, so the gap stays open until the next valid
        // block's start or, after the loop, the end of the searched part closes it.
        if (!block.range.isValid()) {
            dropped = true;
            continue;
        }
        const qsizetype start = block.range.start();
        // A start away from covered shows text that no block accounts for, even though none was
        // dropped.
        if (dropped || start != covered)
            searchGap(start);
        covered = block.startsEnd();
        kept.push_back(std::move(block));
        dropped = false;
    }
    if (dropped || covered != territoryEnd)
        searchGap(std::max(covered, territoryEnd));
    m_blocks = std::move(kept);
}

// The blocks are in text order and their starts do not overlap, so the list comes out ascending,
// which the binary searches over m_matches rely on.
void ScreenSearch::collectMatches() {
    qsizetype count = 0;
    for (const Block& block : m_blocks)
        count += block.starts.size();
    m_matches.clear();
    m_matches.reserve(count);
    for (const Block& block : m_blocks) {
        const qsizetype base = block.range.start();
        for (qsizetype start : block.starts)
            m_matches.append(base + start);
    }
}

std::pair<qsizetype, qsizetype> ScreenSearch::matchesTouching(qsizetype from, qsizetype to) const {
    const qsizetype n = std::max<qsizetype>(1, m_query.size());
    // The earliest start that still reaches from: with n = 3, from = 10 and to = 20, starts 8 to
    // 19 qualify. The result is a half-open pair of indexes into m_matches.
    const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(), from - n + 1);
    const auto last = std::lower_bound(first, m_matches.cend(), to);
    return {first - m_matches.cbegin(), last - m_matches.cbegin()};
}

qsizetype ScreenSearch::currentIndex() const {
    const qsizetype current = m_current.offset();
    if (current < 0)
        return -1;
    const auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), current);
    if (it == m_matches.cend() || *it != current)
        return -1;
    return it - m_matches.cbegin();
}

void ScreenSearch::next() {
    step(1);
}

void ScreenSearch::previous() {
    step(-1);
}

// Wraps at both ends: with 5 matches, index 0 and direction -1 give (0 - 1 + 5) % 5 = 4. Without a
// current match it enters at the first or the last. During a scan it moves among the matches found
// so far.
void ScreenSearch::step(int direction) {
    if (m_matches.isEmpty())
        return;
    const qsizetype count = m_matches.size();
    qsizetype index = currentIndex();
    if (index < 0)
        index = direction > 0 ? 0 : count - 1;
    else
        index = (index + direction + count) % count;
    setCurrent(m_matches[index]);
    emit changed();
}
