#include "view/terminal_line_index.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

namespace {

// A chunk boundary is moved back to just after a space this close to it, so
// words are shaped whole.
constexpr qsizetype kChunkSpaceLookBack = 32;

// Inline here: measuring a long line calls it for every code unit.
inline char16_t shownUnit(char16_t code) {
    if (code < 0x20) {
        return code == u'\t' || code == u'\n' ? code : char16_t(0x2400 + code);
    }
    if (code < 0x7F) {
        return code;
    }
    if (code == 0x7F) {
        return 0x2421;
    }
    if (code <= 0x9F) {
        return 0xFFFD;
    }
    // Direction marks, embeddings, overrides and isolates, and the line and
    // paragraph separators that would end the drawn line early.
    if (code < 0x061C || code > 0x2069) {
        return code;
    }
    if (code == 0x061C || code == 0x200E || code == 0x200F || code == 0x2028 || code == 0x2029 ||
        (code >= 0x202A && code <= 0x202E) || code >= 0x2066) {
        return 0xFFFD;
    }
    return code;
}

} // namespace

TerminalLineIndex::TerminalLineIndex(const QFont& font) {
    measureFont(font);
    m_lines.emplace_back();
    m_widest.add(0);
}

TerminalLineIndex::~TerminalLineIndex() = default;

void TerminalLineIndex::measureFont(const QFont& font) {
    m_font = font;
    m_metrics.fontPixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    m_advances.clear();
    const QFontMetricsF metrics(font);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF boldMetrics(bold);
    const QString sample = QStringLiteral("Mi0 ._#W");
    m_advance = metrics.horizontalAdvance(QString(100, u'M')) / 100;
    // A monospaced font whose bold cut keeps the advance lets a plain line be
    // measured by its length; otherwise every line is measured.
    m_monospace = qFuzzyCompare(metrics.horizontalAdvance(sample), sample.size() * m_advance) &&
                  qFuzzyCompare(boldMetrics.horizontalAdvance(sample), sample.size() * m_advance);
    // The extra line height is shared above and below the glyphs in the
    // proportion of ascent to descent.
    const qreal glyphHeight = metrics.ascent() + metrics.descent();
    m_baseline = glyphHeight > 0 ? metrics.ascent() * m_metrics.lineHeight() / glyphHeight
                                 : metrics.ascent();
}

TerminalLineIndex::Damage TerminalLineIndex::setFont(const QFont& font, QStringView text) {
    measureFont(font);
    return rebuild(text);
}

char16_t TerminalLineIndex::shownCode(char16_t code) {
    return shownUnit(code);
}

QString TerminalLineIndex::shownText(QStringView line) {
    QString shown = line.toString();
    for (QChar& c : shown) {
        c = QChar(shownUnit(c.unicode()));
    }
    return shown;
}

std::size_t TerminalLineIndex::lineEntryBytes() {
    static_assert(sizeof(Line) == 16, "a line entry stays at 16 bytes");
    return sizeof(Line);
}

std::size_t TerminalLineIndex::lineEntriesCapacityBytes() const {
    return m_lines.capacity() * sizeof(Line);
}

qsizetype TerminalLineIndex::lineEnd(qsizetype line) const {
    return line + 1 < lineCount() ? m_lines[size_t(line + 1)].start - 1 : m_textLength;
}

qsizetype TerminalLineIndex::lineAt(qsizetype offset) const {
    offset = std::clamp<qsizetype>(offset, 0, m_textLength);
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), offset,
                                        [](qsizetype o, const Line& l) { return o < l.start; });
    return qsizetype(after - m_lines.begin()) - 1;
}

QStringView TerminalLineIndex::lineText(QStringView text, qsizetype line) const {
    const qsizetype start = lineStart(line);
    return text.mid(start, lineEnd(line) - start);
}

qreal TerminalLineIndex::measure(QStringView line) const {
    if (line.isEmpty()) {
        return 0;
    }
    if (!m_monospace) {
        return QFontMetricsF(m_font).horizontalAdvance(shownText(line));
    }
    // Characters that are neither shaped together nor kerned add up their
    // advances, which is what the line's layout gives them.
    qreal width = 0;
    for (const QChar c : line) {
        const char16_t code = shownUnit(c.unicode());
        if (code >= 0x20 && code < 0x7F) {
            width += m_advance;
        } else if (hasOwnAdvance(code)) {
            width += advanceOf(code);
        } else {
            return QFontMetricsF(m_font).horizontalAdvance(shownText(line));
        }
    }
    return width;
}

bool TerminalLineIndex::hasOwnAdvance(char16_t code) {
    return (code >= 0xA0 && code < 0x300 && code != 0xAD) || (code >= 0x2400 && code <= 0x2426) ||
           code == 0xFFFD ||                     // shown controls
           (code >= 0x2E80 && code <= 0x9FFF) || // CJK, kana, ideographic punctuation
           (code >= 0xAC00 && code <= 0xD7A3) || // Hangul syllables
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF01 && code <= 0xFF60);
}

qreal TerminalLineIndex::advanceOf(char16_t code) const {
    const auto found = m_advances.find(code);
    if (found != m_advances.end()) {
        return found->second;
    }
    const qreal advance = QFontMetricsF(m_font).horizontalAdvance(QChar(code));
    m_advances.emplace(code, advance);
    return advance;
}

qsizetype TerminalLineIndex::chunkEnd(QStringView line, qsizetype from) {
    const qsizetype target = from + chunkLength;
    if (target >= line.size()) {
        return line.size();
    }
    for (qsizetype end = target; end > target - kChunkSpaceLookBack; --end) {
        if (line[end - 1] == u' ' && !line[end].isMark()) {
            return end;
        }
    }
    // Never between the halves of a surrogate pair or before a combining mark.
    qsizetype end = target;
    while (end < line.size() && (line[end].isLowSurrogate() || line[end].isMark())) {
        ++end;
    }
    return end;
}

const TerminalLineIndex::LongLine* TerminalLineIndex::longLineOf(qsizetype line) const {
    const quint32 extra = m_lines[size_t(line)].extra;
    return extra ? m_extras[extra - 1].longLine.get() : nullptr;
}

TerminalLineIndex::LongLine* TerminalLineIndex::longLineOf(qsizetype line) {
    const quint32 extra = m_lines[size_t(line)].extra;
    return extra ? m_extras[extra - 1].longLine.get() : nullptr;
}

TerminalLineIndex::Extra& TerminalLineIndex::extraOf(Line& line) {
    if (line.extra == 0) {
        if (m_freeExtras.empty()) {
            m_extras.emplace_back();
            line.extra = quint32(m_extras.size());
        } else {
            line.extra = m_freeExtras.back() + 1;
            m_freeExtras.pop_back();
        }
    }
    return m_extras[line.extra - 1];
}

void TerminalLineIndex::releaseExtra(Line& line) {
    if (line.extra == 0) {
        return;
    }
    m_extras[line.extra - 1] = Extra{};
    m_freeExtras.push_back(line.extra - 1);
    line.extra = 0;
}

TerminalLineIndex::Line TerminalLineIndex::measuredLine(QStringView text, qsizetype start,
                                                        qsizetype end) {
    Line line;
    line.start = start;
    const QStringView lineText = text.mid(start, end - start);
    if (lineText.size() <= chunkThreshold) {
        line.width = float(measure(lineText));
        return line;
    }
    auto longLine = std::make_unique<LongLine>();
    longLine->marks = terminal_highlighter::lineMarks(lineText);
    double x = 0;
    for (qsizetype from = 0; from < lineText.size();) {
        const qsizetype to = chunkEnd(lineText, from);
        longLine->chunks.push_back({from, x});
        x += measure(lineText.mid(from, to - from));
        from = to;
    }
    line.width = float(x);
    extraOf(line).longLine = std::move(longLine);
    return line;
}

TerminalLineIndex::Damage TerminalLineIndex::rebuild(QStringView text) {
    const qsizetype oldCount = lineCount();
    m_lines.clear();
    m_extras.clear();
    m_freeExtras.clear();
    // One entry for each line, without the slack of growing.
    m_lines.reserve(size_t(text.count(u'\n')) + 1);
    m_layouts.clear();
    m_edited = {};
    m_textLength = text.size();
    m_widest.clear();
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype lineEnd = end < 0 ? text.size() : end;
        Line line = measuredLine(text, start, lineEnd);
        m_widest.add(line.width);
        m_lines.push_back(std::move(line));
        if (end < 0) {
            break;
        }
        start = end + 1;
    }
    updateMaxWidth();
    return Damage{0, oldCount, lineCount(), true};
}

TerminalLineIndex::Damage TerminalLineIndex::applyEdits(QStringView text,
                                                        const QList<TerminalBuffer::Edit>& edits) {
    if (edits.isEmpty()) {
        return text.size() == m_textLength ? Damage{} : rebuild(text);
    }
    // Fold the edits into one range: [oldStart, oldEnd) of the indexed text
    // became [newStart, newEnd) of the present one.
    qsizetype length = m_textLength;
    qsizetype oldStart = 0, oldEnd = 0, newStart = 0, newEnd = 0;
    bool first = true;
    qsizetype dropped = 0; // lines the scrollback limit took from the top
    for (const auto& edit : edits) {
        if (edit.position < 0 || edit.removed < 0 || edit.inserted < 0 ||
            edit.position + edit.removed > length) {
            return rebuild(text);
        }
        // Whole lines dropped from the top before the range: they go from the
        // index at once, so the range below is indexed on its own. A drop
        // that reaches into the range joins it, so text that came and went
        // within these edits is never indexed.
        if (edit.position == 0 && edit.inserted == 0 && edit.removed > 0 &&
            (first || edit.removed <= newStart)) {
            const qsizetype lines = lineAt(edit.removed);
            if (lines > 0 && lineStart(lines) == edit.removed) {
                dropFrontLines(lines, edit.removed);
                dropped += lines;
                length -= edit.removed;
                if (!first) {
                    oldStart -= edit.removed;
                    oldEnd -= edit.removed;
                    newStart -= edit.removed;
                    newEnd -= edit.removed;
                }
                continue;
            }
        }
        const qsizetype editEnd = edit.position + edit.removed;
        if (first) {
            oldStart = newStart = edit.position;
            oldEnd = editEnd;
            newEnd = edit.position + edit.inserted;
            first = false;
        } else {
            // Text between the range and this edit was untouched so far, so
            // it widens both sides of the range alike.
            const qsizetype start = std::min(newStart, edit.position);
            const qsizetype end = std::max(newEnd, editEnd);
            oldStart -= newStart - start;
            oldEnd += end - newEnd;
            newStart = start;
            newEnd = end + edit.inserted - edit.removed;
        }
        length += edit.inserted - edit.removed;
    }
    if (length != text.size()) {
        return rebuild(text);
    }
    if (first) {
        return Damage{0, dropped, 0, false};
    }
    if (dropped > 0) {
        // Every row moved up: all of them are damaged.
        applyRange(text, oldStart, oldEnd, newStart, newEnd);
        return Damage{0, lineCount() + dropped, lineCount(), false};
    }
    return applyRange(text, oldStart, oldEnd, newStart, newEnd);
}

TerminalLineIndex::Damage TerminalLineIndex::applyRange(QStringView text, qsizetype oldStart,
                                                        qsizetype oldEnd, qsizetype newStart,
                                                        qsizetype newEnd) {
    const qsizetype firstLine = lineAt(oldStart);
    const qsizetype lastLine = lineAt(oldEnd);
    const qsizetype shift = (newEnd - newStart) - (oldEnd - oldStart);
    if (firstLine == lastLine && longLineOf(firstLine) &&
        !text.mid(newStart, newEnd - newStart).contains(u'\n') &&
        lineEnd(firstLine) + shift - lineStart(firstLine) > chunkThreshold) {
        updateChunks(text, firstLine, oldStart, oldEnd, shift);
        m_textLength = text.size();
        return Damage{firstLine, 1, 1, false};
    }
    const qsizetype scanFrom = lineStart(firstLine);
    qsizetype scanTo = text.indexOf(u'\n', newEnd);
    if (scanTo < 0) {
        scanTo = text.size();
    }
    const qsizetype removed = lastLine - firstLine + 1;
    m_textLength = text.size();
    // An edit within one line keeps that line's layouts for its pieces.
    const bool inPlace = removed == 1 && !text.mid(newStart, newEnd - newStart).contains(u'\n');
    ChunkLayouts before;
    if (const auto found = m_layouts.find(firstLine); inPlace && found != m_layouts.end()) {
        before = std::move(found->second);
        m_layouts.erase(found);
    }
    const qsizetype inserted = replaceLines(text, firstLine, removed, scanFrom, scanTo, shift);
    if (inPlace) {
        cutIntoPieces(text, firstLine, std::move(before));
    }
    return Damage{firstLine, removed, inserted, false};
}

void TerminalLineIndex::updateChunks(QStringView text, qsizetype line, qsizetype oldStart,
                                     qsizetype oldEnd, qsizetype shift) {
    Line& entry = m_lines[size_t(line)];
    LongLine& longLine = *longLineOf(line);
    std::vector<Chunk>& chunks = longLine.chunks;
    const qsizetype lineBegin = entry.start;
    const qsizetype oldLength = lineEnd(line) - lineBegin;
    // The chunk before the edit is taken too: a mark typed at a chunk's start
    // must not begin a chunk.
    const auto first = size_t(chunkAt(line, std::max<qsizetype>(0, oldStart - lineBegin - 1)));
    const auto last = size_t(chunkAt(line, oldEnd - lineBegin));
    const qsizetype spanFrom = chunks[first].start;
    const bool tailInSpan = last + 1 == chunks.size();
    const qsizetype spanTo = (tailInSpan ? oldLength : chunks[last + 1].start) + shift;
    const double spanRight = tailInSpan ? double(entry.width) : chunks[last + 1].x;

    // The text after the span is unchanged, so the boundary at its end stays
    // valid; only the span is cut anew and measured.
    const QStringView lineText = text.mid(lineBegin, oldLength + shift);
    const QStringView upToSpanEnd = lineText.first(spanTo);
    std::vector<Chunk> fresh;
    double x = chunks[first].x;
    for (qsizetype from = spanFrom; from < spanTo;) {
        const qsizetype to = chunkEnd(upToSpanEnd, from);
        fresh.push_back({from, x});
        x += measure(lineText.mid(from, to - from));
        from = to;
    }
    const double widthShift = x - spanRight;
    const auto firstIt = chunks.begin() + qsizetype(first);
    chunks.erase(firstIt, firstIt + qsizetype(last - first + 1));
    const auto after =
        chunks.insert(chunks.begin() + qsizetype(first), fresh.begin(), fresh.end()) +
        qsizetype(fresh.size());
    for (auto it = after; it != chunks.end(); ++it) {
        it->start += shift;
        it->x += widthShift;
    }
    // Measured from the last chunk rather than shifted, so rounding does not
    // add up over many edits.
    m_widest.remove(entry.width);
    entry.width =
        float(tailInSpan ? x : chunks.back().x + measure(lineText.mid(chunks.back().start)));
    m_widest.add(entry.width);
    entry.runState = quint64(RunState::Unknown);
    m_extras[entry.extra - 1].spans.reset();
    longLine.marks = terminal_highlighter::updatedLineMarks(
        longLine.marks, lineText, oldStart - lineBegin, oldEnd + shift - oldStart);

    for (auto it = m_lines.begin() + line + 1; it != m_lines.end(); ++it) {
        it->start += shift;
    }
    updateMaxWidth();
    // Chunks outside the cut span keep their layouts under their new numbers;
    // their colours come from the text near them, which the edit may have
    // changed, so they are checked before the next use.
    const auto layouts = m_layouts.find(line);
    if (layouts != m_layouts.end()) {
        const auto added = qsizetype(fresh.size()) - qsizetype(last - first + 1);
        ChunkLayouts kept;
        for (auto& [chunk, cached] : layouts->second) {
            if (chunk < qsizetype(first) || chunk > qsizetype(last)) {
                cached.checkColours = true;
                kept.emplace(chunk < qsizetype(first) ? chunk : chunk + added, std::move(cached));
            }
        }
        layouts->second = std::move(kept);
    }
}

qsizetype TerminalLineIndex::replaceLines(QStringView text, qsizetype firstLine, qsizetype removed,
                                          qsizetype scanFrom, qsizetype scanTo, qsizetype shift) {
    for (qsizetype i = firstLine; i < firstLine + removed; ++i) {
        m_widest.remove(m_lines[size_t(i)].width);
        releaseExtra(m_lines[size_t(i)]);
    }

    std::vector<Line> fresh;
    qsizetype start = scanFrom;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype lineEnd = end < 0 || end > scanTo ? scanTo : end;
        Line line = measuredLine(text, start, lineEnd);
        m_widest.add(line.width);
        fresh.push_back(std::move(line));
        if (lineEnd >= scanTo) {
            break;
        }
        start = lineEnd + 1;
    }

    const auto inserted = qsizetype(fresh.size());
    const auto firstIt = m_lines.begin() + firstLine;
    if (inserted == removed) {
        std::move(fresh.begin(), fresh.end(), firstIt);
    } else {
        m_lines.erase(firstIt, firstIt + removed);
        m_lines.insert(m_lines.begin() + firstLine, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    if (shift != 0) {
        for (auto it = m_lines.begin() + firstLine + inserted; it != m_lines.end(); ++it) {
            it->start += shift;
        }
    }
    updateMaxWidth();
    if (m_edited.line >= firstLine + removed) {
        m_edited.line += inserted - removed;
    } else if (m_edited.line >= firstLine) {
        m_edited = {};
    }

    // Layouts of untouched lines survive under their new line numbers.
    std::unordered_map<qsizetype, ChunkLayouts> kept;
    for (auto& [line, layout] : m_layouts) {
        if (line < firstLine) {
            kept.emplace(line, std::move(layout));
        } else if (line >= firstLine + removed) {
            kept.emplace(line - removed + inserted, std::move(layout));
        }
    }
    m_layouts = std::move(kept);
    return inserted;
}

void TerminalLineIndex::dropFrontLines(qsizetype lines, qsizetype units) {
    for (qsizetype i = 0; i < lines; ++i) {
        m_widest.remove(m_lines[size_t(i)].width);
        releaseExtra(m_lines[size_t(i)]);
    }
    m_lines.erase(m_lines.begin(), m_lines.begin() + lines);
    for (Line& line : m_lines) {
        line.start -= units;
    }
    m_textLength -= units;
    updateMaxWidth();
    if (m_edited.line >= lines) {
        m_edited.line -= lines;
    } else {
        m_edited = {};
    }
    std::unordered_map<qsizetype, ChunkLayouts> kept;
    for (auto& [line, layout] : m_layouts) {
        if (line >= lines) {
            kept.emplace(line - lines, std::move(layout));
        }
    }
    m_layouts = std::move(kept);
}

void TerminalLineIndex::updateMaxWidth() {
    if (const auto widest = m_widest.widest()) {
        m_maxWidth = *widest;
        return;
    }
    // The counted widths have all gone: only now are the lines looked at.
    m_widest.clear();
    for (const Line& line : m_lines) {
        m_widest.add(line.width);
    }
    m_maxWidth = m_widest.widest().value_or(0);
}
