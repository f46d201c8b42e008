#include "text/terminal_buffer.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Enough for a view to catch up after a burst of edits between two repaints;
// a view that falls further behind rebuilds its line index once.
constexpr std::size_t kJournalCap = 512;

// Grapheme boundaries are looked for within the offset's line and this far
// around it, so a key costs little on a huge line (a character longer than
// that is taken code point by code point).
constexpr qsizetype kBoundaryReach = 256;

// Characters that always stand alone: no mark, joiner or selector attaches to
// them or follows them as part of them. Latin-1 and the common ideographs, so
// ordinary typing never needs the boundary finder.
bool isSimple(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x0300 || (u >= 0x3400 && u < 0xA000);
}

// Code points around `at`: a position between the halves of a surrogate pair
// belongs to the pair's start; a lone half is a code point of its own.
bool splitsPair(QStringView text, qsizetype at) {
    return at > 0 && at < text.size() && text[at].isLowSurrogate() &&
           text[at - 1].isHighSurrogate();
}
qsizetype codePointStart(QStringView text, qsizetype at) {
    return splitsPair(text, at) ? at - 1 : at;
}
qsizetype codePointEnd(QStringView text, qsizetype at) {
    return splitsPair(text, at) ? at + 1 : at;
}
qsizetype codePointBefore(QStringView text, qsizetype at) {
    return codePointStart(text, at - 1);
}
qsizetype codePointAfter(QStringView text, qsizetype at) {
    return codePointEnd(text, at + 1);
}

// A branch-free loop the compiler turns into vector compares: an answer of
// line feeds alone is counted in milliseconds, not tens of them.
qsizetype countLineFeeds(QStringView text) {
    const char16_t* data = text.utf16();
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        count += data[i] == u'\n';
    return count;
}

// Just behind the `nth` line feed of `text` (nth >= 1), counting by blocks so
// that millions of lines are passed at the speed of countLineFeeds; 0 when
// `text` holds fewer.
qsizetype behindLineFeed(QStringView text, qsizetype nth) {
    constexpr qsizetype kBlock = 4096;
    qsizetype at = 0;
    while (at < text.size()) {
        const QStringView block = text.mid(at, kBlock);
        const qsizetype inBlock = countLineFeeds(block);
        if (inBlock < nth) {
            nth -= inBlock;
            at += block.size();
            continue;
        }
        for (qsizetype i = 0;; ++i) {
            if (block[i] == u'\n' && --nth == 0)
                return at + i + 1;
        }
    }
    return 0;
}

} // namespace

// Every mark of one buffer: slots reused through a free list; an id carries
// its slot's generation so a stale mark never reads a reused slot.
class TerminalBuffer::MarkTable {
public:
    enum class Kind { Point, Range };
    struct Entry {
        qsizetype offset = -1; // -1: dropped
        qsizetype end = -1;    // ranges only
        Gravity gravity = Gravity::StayBefore;
        OnRemoval onRemoval = OnRemoval::Collapse;
        Kind kind = Kind::Point;
        quint32 generation = 1;
        bool used = false;
    };

    quint64 add(const Entry& entry) {
        quint32 slot = 0;
        if (m_free.empty()) {
            slot = static_cast<quint32>(m_entries.size());
            m_entries.emplace_back();
        } else {
            slot = m_free.back();
            m_free.pop_back();
        }
        Entry& stored = m_entries[slot];
        const quint32 generation = stored.generation;
        stored = entry;
        stored.generation = generation;
        stored.used = true;
        return (quint64(generation) << 32) | slot;
    }

    Entry* find(quint64 id) {
        const auto slot = static_cast<std::size_t>(id & 0xFFFFFFFFu);
        if (slot >= m_entries.size())
            return nullptr;
        Entry& entry = m_entries[slot];
        if (!entry.used || entry.generation != quint32(id >> 32))
            return nullptr;
        return &entry;
    }

    void release(quint64 id) {
        if (Entry* entry = find(id)) {
            entry->used = false;
            ++entry->generation;
            m_free.push_back(static_cast<quint32>(id & 0xFFFFFFFFu));
        }
    }

    // The one rule: a replacement is a removal, then an insertion.
    void follow(const Edit& edit) {
        for (Entry& entry : m_entries) {
            if (!entry.used || entry.offset < 0)
                continue;
            if (entry.kind == Kind::Point)
                followPoint(entry, edit);
            else
                followRange(entry, edit);
        }
        size += edit.inserted - edit.removed;
    }

    qsizetype size = 0; // of the text, for clamping

private:
    static void followPoint(Entry& entry, const Edit& edit) {
        const qsizetype p = edit.position;
        qsizetype& at = entry.offset;
        if (edit.removed > 0) {
            if (at >= p + edit.removed) {
                at -= edit.removed;
            } else if (at >= p) {
                if (entry.onRemoval == OnRemoval::DropWithCharacter) {
                    at = -1;
                    return;
                }
                at = p;
            }
        }
        if (edit.inserted > 0 && (at > p || (at == p && entry.gravity == Gravity::MoveAfter)))
            at += edit.inserted;
    }

    static void followRange(Entry& entry, const Edit& edit) {
        const qsizetype p = edit.position;
        if (edit.removed > 0) {
            if (p < entry.end && p + edit.removed > entry.offset) {
                entry.offset = -1;
                return;
            }
            if (entry.offset >= p + edit.removed) {
                entry.offset -= edit.removed;
                entry.end -= edit.removed;
            }
        }
        if (edit.inserted > 0) {
            if (p > entry.offset && p < entry.end) {
                entry.offset = -1;
                return;
            }
            // Text at either end stays outside; an empty range moves as one.
            if (p <= entry.offset) {
                entry.offset += edit.inserted;
                entry.end += edit.inserted;
            }
        }
    }

    std::vector<Entry> m_entries;
    std::vector<quint32> m_free;
};

// --- Mark ----------------------------------------------------------------------

TerminalBuffer::Mark::Mark(Mark&& other) noexcept
    : m_table(std::move(other.m_table)), m_id(std::exchange(other.m_id, 0)) {
    other.m_table.reset();
}

TerminalBuffer::Mark& TerminalBuffer::Mark::operator=(Mark&& other) noexcept {
    if (this != &other) {
        reset();
        m_table = std::move(other.m_table);
        other.m_table.reset();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

TerminalBuffer::Mark::~Mark() {
    reset();
}

qsizetype TerminalBuffer::Mark::offset() const {
    const std::shared_ptr<MarkTable> table = m_table.lock();
    if (!table)
        return -1;
    const MarkTable::Entry* entry = table->find(m_id);
    return entry ? entry->offset : -1;
}

void TerminalBuffer::Mark::set(qsizetype offset) {
    const std::shared_ptr<MarkTable> table = m_table.lock();
    if (!table)
        return;
    if (MarkTable::Entry* entry = table->find(m_id))
        entry->offset = std::clamp<qsizetype>(offset, 0, table->size);
}

void TerminalBuffer::Mark::reset() {
    if (const std::shared_ptr<MarkTable> table = m_table.lock())
        table->release(m_id);
    m_table.reset();
    m_id = 0;
}

// --- Range ---------------------------------------------------------------------

bool TerminalBuffer::Range::isValid() const {
    return m_mark.isValid();
}

qsizetype TerminalBuffer::Range::start() const {
    return m_mark.offset();
}

qsizetype TerminalBuffer::Range::end() const {
    const std::shared_ptr<MarkTable> table = m_mark.m_table.lock();
    if (!table)
        return -1;
    const MarkTable::Entry* entry = table->find(m_mark.m_id);
    return entry && entry->offset >= 0 ? entry->end : -1;
}

// --- TerminalBuffer ------------------------------------------------------------

TerminalBuffer::TerminalBuffer() : m_marks(std::make_shared<MarkTable>()) {
    m_cursor = addMark(0, Gravity::MoveAfter);
}

TerminalBuffer::~TerminalBuffer() = default;

qsizetype TerminalBuffer::cursor() const {
    const MarkTable::Entry* entry = m_marks->find(m_cursor.m_id);
    return entry ? entry->offset : 0;
}

void TerminalBuffer::setCursor(qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, size());
    m_cursor.set(graphemesAround(offset).atOrBefore);
}

void TerminalBuffer::replace(qsizetype position, qsizetype removed, const QString& inserted) {
    position = std::clamp<qsizetype>(position, 0, size());
    removed = std::clamp<qsizetype>(removed, 0, size() - position);
    if (removed == 0 && inserted.isEmpty())
        return;
    apply(position, removed, inserted, countLineFeeds(QStringView(m_text).mid(position, removed)));
}

void TerminalBuffer::apply(qsizetype position, qsizetype removed, const QString& inserted,
                           qsizetype removedLineFeeds) {
    m_lineFeeds += countLineFeeds(inserted) - removedLineFeeds;
    // In place on the member: a second reference to the text here would turn
    // this edit into a copy of the whole screen.
    m_text.replace(position, removed, inserted);
    record({position, removed, inserted.size()});
}

void TerminalBuffer::record(const Edit& edit) {
    m_marks->follow(edit);
    ++m_revision;
    m_journal.push_back(edit);
    if (m_journal.size() > kJournalCap)
        m_journal.pop_front();
}

void TerminalBuffer::appendOnNewLine(const QString& text) {
    const qsizetype end = size();
    if (end > 0 && m_text.at(end - 1) != u'\n') {
        // One edit, without first copying a long answer into "\n" + text.
        m_lineFeeds += 1 + countLineFeeds(text);
        m_text.reserve(end + 1 + text.size());
        m_text.append(u'\n');
        m_text.append(text);
        record({end, 0, 1 + text.size()});
    } else {
        replace(end, 0, text);
    }
    m_cursor.set(size());
}

qsizetype TerminalBuffer::readyEmptyPrompt() {
    const qsizetype at = cursor();
    const bool atLineEnd = at == size() || m_text.at(at) == u'\n';
    if (!isRightBehindPrompt(at) || !atLineEnd)
        appendOnNewLine(QString(prompt));
    return cursor();
}

void TerminalBuffer::setLimit(qsizetype lines, qsizetype bytes) {
    m_lineLimit = std::max<qsizetype>(0, lines);
    m_byteLimit = std::max<qsizetype>(0, bytes);
}

bool TerminalBuffer::isOverLimit(qsizetype times) const {
    // Compared by division, so no multiple of a large limit can overflow.
    times = std::max<qsizetype>(1, times);
    const qsizetype bytes = size() * qsizetype(sizeof(QChar));
    return (m_lineLimit > 0 && (lineCount() - 1) / times >= m_lineLimit) ||
           (m_byteLimit > 0 && (bytes - 1) / times >= m_byteLimit);
}

qsizetype TerminalBuffer::dropOldLines(qsizetype floor) {
    floor = std::min(floor, size());
    if (floor <= 0 || !isOverLimit())
        return 0;
    // The cut is a line start: behind as many line feeds as there are lines
    // too many, and far enough that the bytes fit; never past the floor.
    const qsizetype linesOver =
        m_lineLimit > 0 ? std::max<qsizetype>(0, lineCount() - m_lineLimit) : 0;
    const qsizetype unitsOver =
        m_byteLimit > 0 ? std::max<qsizetype>(0, size() - m_byteLimit / qsizetype(sizeof(QChar)))
                        : 0;
    const QStringView above = QStringView(m_text).first(floor);
    qsizetype cut = linesOver > 0 ? behindLineFeed(above, linesOver) : 0;
    qsizetype lines = linesOver;
    if (cut == 0 && linesOver > 0) {
        // Fewer lines than that above the floor: as far as the floor lets it.
        cut = above.lastIndexOf(u'\n') + 1;
        lines = countLineFeeds(above.first(cut));
    }
    if (cut < unitsOver) {
        qsizetype feed = above.indexOf(u'\n', unitsOver - 1);
        if (feed < 0)
            feed = above.lastIndexOf(u'\n');
        if (feed + 1 > cut) {
            lines += countLineFeeds(above.mid(cut, feed + 1 - cut));
            cut = feed + 1;
        }
    }
    if (cut == 0)
        return 0;
    apply(0, cut, {}, lines);
    m_droppedLines += quint64(lines);
    return lines;
}

std::optional<QList<TerminalBuffer::Edit>> TerminalBuffer::editsSince(quint64 revision) const {
    if (revision > m_revision)
        return std::nullopt;
    const quint64 missing = m_revision - revision;
    if (missing > m_journal.size())
        return std::nullopt;
    QList<Edit> edits;
    edits.reserve(static_cast<qsizetype>(missing));
    for (auto it = m_journal.end() - static_cast<std::ptrdiff_t>(missing); it != m_journal.end();
         ++it)
        edits.append(*it);
    return edits;
}

TerminalBuffer::Mark TerminalBuffer::addMark(qsizetype offset, Gravity gravity,
                                             OnRemoval onRemoval) const {
    MarkTable::Entry entry;
    entry.offset = std::clamp<qsizetype>(offset, 0, size());
    entry.gravity = gravity;
    entry.onRemoval = onRemoval;
    Mark mark;
    mark.m_table = m_marks;
    mark.m_id = m_marks->add(entry);
    return mark;
}

TerminalBuffer::Range TerminalBuffer::addRange(qsizetype start, qsizetype end) const {
    MarkTable::Entry entry;
    entry.kind = MarkTable::Kind::Range;
    entry.offset = std::clamp<qsizetype>(std::min(start, end), 0, size());
    entry.end = std::clamp<qsizetype>(std::max(start, end), 0, size());
    Range range;
    range.m_mark.m_table = m_marks;
    range.m_mark.m_id = m_marks->add(entry);
    return range;
}

TerminalBuffer::Line TerminalBuffer::lineAround(qsizetype offset) const {
    offset = std::clamp<qsizetype>(offset, 0, size());
    // Qt's lastIndexOf reads a negative start as "from the end".
    const qsizetype start = offset == 0 ? 0 : m_text.lastIndexOf(u'\n', offset - 1) + 1;
    const qsizetype end = m_text.indexOf(u'\n', offset);
    return Line{start, end < 0 ? size() : end};
}

bool TerminalBuffer::isPromptLine(qsizetype offset) const {
    const qsizetype start = lineAround(offset).start;
    return start < size() && m_text.at(start) == prompt.front();
}

bool TerminalBuffer::isRightBehindPrompt(qsizetype offset) const {
    const qsizetype start = offset - prompt.size();
    return start >= 0 && offset <= size() &&
           QStringView(m_text).mid(start, prompt.size()) == prompt &&
           (start == 0 || m_text.at(start - 1) == u'\n');
}

qsizetype TerminalBuffer::promptBefore(qsizetype offset) const {
    qsizetype from = std::min(offset, size()) - 1;
    while (from >= 0) {
        const qsizetype at = m_text.lastIndexOf(prompt.front(), from);
        if (at < 0)
            return -1;
        if (at == 0 || m_text.at(at - 1) == u'\n')
            return at;
        from = at - 1;
    }
    return -1;
}

TerminalBuffer::Graphemes TerminalBuffer::graphemesAround(qsizetype offset) const {
    const qsizetype length = size();
    offset = std::clamp<qsizetype>(offset, 0, length);
    const auto simpleBoundary = [this, length](qsizetype at) {
        return at <= 0 || at >= length || (isSimple(m_text.at(at - 1)) && isSimple(m_text.at(at)));
    };
    if (simpleBoundary(offset) && simpleBoundary(offset - 1) && simpleBoundary(offset + 1))
        return Graphemes{offset, std::max<qsizetype>(offset - 1, 0), std::min(offset + 1, length)};

    // The line around the offset, but no further than the reach on each side,
    // and never half a surrogate pair at either edge.
    const QStringView text(m_text);
    const qsizetype reachBack =
        codePointStart(text, std::max<qsizetype>(0, offset - kBoundaryReach));
    const qsizetype feedBefore = text.mid(reachBack, offset - reachBack).lastIndexOf(u'\n');
    const qsizetype from = feedBefore < 0 ? reachBack : reachBack + feedBefore + 1;
    const qsizetype reachOn = codePointEnd(text, std::min(length, offset + kBoundaryReach));
    const qsizetype feedAfter = text.mid(offset, reachOn - offset).indexOf(u'\n');
    const qsizetype to = feedAfter < 0 ? reachOn : offset + feedAfter;
    const bool atLineStart = offset == 0 || text[offset - 1] == u'\n';
    const bool atLineEnd = offset == length || text[offset] == u'\n';
    // An edge of the window is a boundary of the text only where its line
    // begins or ends or between two simple characters; elsewhere the finder
    // takes it for one although the character may go on beyond it.
    const bool fromKnown = from == 0 || text[from - 1] == u'\n' || simpleBoundary(from);
    const bool toKnown = to == length || text[to] == u'\n' || simpleBoundary(to);

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(from, to - from));
    // The boundary before or after `offset`, or -1 when it is out of sight.
    const auto before = [&] {
        finder.setPosition(offset - from);
        const qsizetype found = finder.toPreviousBoundary();
        return found < 0 || (found == 0 && !fromKnown) ? -1 : found + from;
    };
    const auto after = [&] {
        finder.setPosition(offset - from);
        const qsizetype found = finder.toNextBoundary();
        return found < 0 || (found + from == to && !toKnown) ? -1 : found + from;
    };

    Graphemes result;
    finder.setPosition(offset - from);
    // Inside a character longer than the window, its code points stand in
    // for whole characters: a cursor there stays where it is and moves, like
    // Backspace and Delete, one code point at a time.
    bool inLongCharacter = false;
    if (finder.isAtBoundary()) {
        result.atOrBefore = offset;
    } else {
        const qsizetype start = before();
        inLongCharacter = start < 0 || after() < 0;
        result.atOrBefore = inLongCharacter ? codePointStart(text, offset) : start;
    }
    if (atLineStart) {
        result.previous = std::max<qsizetype>(offset - 1, 0);
    } else {
        const qsizetype found = inLongCharacter ? -1 : before();
        result.previous = found < 0 ? codePointBefore(text, offset) : found;
    }
    if (atLineEnd) {
        result.next = std::min(offset + 1, length);
    } else {
        const qsizetype found = inLongCharacter ? -1 : after();
        result.next = found < 0 ? codePointAfter(text, offset) : found;
    }
    return result;
}

qsizetype TerminalBuffer::charactersForward(qsizetype offset, qsizetype count) const {
    const qsizetype length = size();
    qsizetype at = std::clamp<qsizetype>(offset, 0, length);
    for (qsizetype left = count; left > 0 && at < length && m_text.at(at) != u'\n'; --left) {
        if (isSimple(m_text.at(at)) && (at + 1 == length || isSimple(m_text.at(at + 1))))
            ++at;
        else
            at = graphemesAround(at).next;
    }
    return at;
}

qsizetype TerminalBuffer::characterCount(QStringView text) {
    if (std::all_of(text.begin(), text.end(), isSimple))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    // The finder keeps a carriage return and its line feed together; the
    // screen's lines do not.
    return count + text.count(u"\r\n");
}
