#include "view/terminal_line_index.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

namespace {

// Wide enough that no line of the no-wrap layout is ever broken.
constexpr qreal kUnboundedLineWidth = 1.0e6;
// A chunk boundary is moved back to just after a space this close to it, so
// words are shaped whole.
constexpr qsizetype kChunkSpaceLookBack = 32;
// Laid-out chunks kept for one line; scrolling along a long line drops the
// farthest ones.
constexpr size_t kMaxCachedChunks = 8;
constexpr char16_t kLeftToRightOverride = 0x202D;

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

TerminalLineIndex::Line TerminalLineIndex::measuredLine(QStringView text, qsizetype start,
                                                        qsizetype end) const {
    Line line;
    line.start = start;
    const QStringView lineText = text.mid(start, end - start);
    if (lineText.size() <= chunkThreshold) {
        line.width = float(measure(lineText));
        return line;
    }
    line.longLine = std::make_unique<LongLine>();
    line.longLine->marks = terminal_highlighter::lineMarks(lineText);
    double x = 0;
    for (qsizetype from = 0; from < lineText.size();) {
        const qsizetype to = chunkEnd(lineText, from);
        line.longLine->chunks.push_back({from, x});
        x += measure(lineText.mid(from, to - from));
        from = to;
    }
    line.width = float(x);
    return line;
}

TerminalLineIndex::Damage TerminalLineIndex::rebuild(QStringView text) {
    const qsizetype oldCount = lineCount();
    m_lines.clear();
    m_layouts.clear();
    m_textLength = text.size();
    m_maxWidth = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype lineEnd = end < 0 ? text.size() : end;
        Line line = measuredLine(text, start, lineEnd);
        m_maxWidth = std::max<qreal>(m_maxWidth, line.width);
        m_lines.push_back(std::move(line));
        if (end < 0) {
            break;
        }
        start = end + 1;
    }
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
    if (firstLine == lastLine && m_lines[size_t(firstLine)].longLine &&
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
    const qsizetype inserted = replaceLines(text, firstLine, removed, scanFrom, scanTo, shift);
    return Damage{firstLine, removed, inserted, false};
}

void TerminalLineIndex::updateChunks(QStringView text, qsizetype line, qsizetype oldStart,
                                     qsizetype oldEnd, qsizetype shift) {
    Line& entry = m_lines[size_t(line)];
    std::vector<Chunk>& chunks = entry.longLine->chunks;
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
    const qreal oldWidth = entry.width;
    entry.width =
        float(tailInSpan ? x : chunks.back().x + measure(lineText.mid(chunks.back().start)));
    entry.runState = RunState::Unknown;
    entry.spans.reset();
    entry.longLine->marks = terminal_highlighter::updatedLineMarks(
        entry.longLine->marks, lineText, oldStart - lineBegin, oldEnd + shift - oldStart);

    for (auto it = m_lines.begin() + line + 1; it != m_lines.end(); ++it) {
        it->start += shift;
    }
    if (entry.width >= m_maxWidth) {
        m_maxWidth = entry.width;
    } else if (oldWidth >= m_maxWidth) {
        recomputeMaxWidth();
    }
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
    bool maxMayShrink = false;
    for (qsizetype i = firstLine; i < firstLine + removed; ++i) {
        maxMayShrink = maxMayShrink || m_lines[size_t(i)].width >= m_maxWidth;
    }

    std::vector<Line> fresh;
    qsizetype start = scanFrom;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype lineEnd = end < 0 || end > scanTo ? scanTo : end;
        Line line = measuredLine(text, start, lineEnd);
        m_maxWidth = std::max<qreal>(m_maxWidth, line.width);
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
    if (maxMayShrink) {
        recomputeMaxWidth();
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
    bool maxMayShrink = false;
    for (qsizetype i = 0; i < lines; ++i) {
        maxMayShrink = maxMayShrink || m_lines[size_t(i)].width >= m_maxWidth;
    }
    m_lines.erase(m_lines.begin(), m_lines.begin() + lines);
    for (Line& line : m_lines) {
        line.start -= units;
    }
    m_textLength -= units;
    if (maxMayShrink) {
        recomputeMaxWidth();
    }
    std::unordered_map<qsizetype, ChunkLayouts> kept;
    for (auto& [line, layout] : m_layouts) {
        if (line >= lines) {
            kept.emplace(line - lines, std::move(layout));
        }
    }
    m_layouts = std::move(kept);
}

void TerminalLineIndex::recomputeMaxWidth() {
    m_maxWidth = 0;
    for (const Line& line : m_lines) {
        m_maxWidth = std::max<qreal>(m_maxWidth, line.width);
    }
}

RunSpans TerminalLineIndex::runs(QStringView text, qsizetype line) {
    Line& entry = m_lines[size_t(line)];
    const QStringView lineText = this->lineText(text, line);
    switch (entry.runState) {
    case RunState::Single:
        return {RunSpan{0, qint32(lineText.size()), 0, 0, entry.singleStyle}};
    case RunState::Multiple:
        return *entry.spans;
    case RunState::Unknown:
        break;
    }
    RunSpans spans = terminal_highlighter::highlightLineSpans(lineText);
    if (spans.size() == 1 && spans.front().urlLength == 0) {
        entry.runState = RunState::Single;
        entry.singleStyle = spans.front().style;
    } else {
        entry.runState = RunState::Multiple;
        entry.spans = std::make_unique<RunSpans>(spans);
    }
    return spans;
}

RunSpans TerminalLineIndex::runsAround(QStringView text, qsizetype line, qsizetype column) {
    const auto& longLine = m_lines[size_t(line)].longLine;
    if (!longLine) {
        return runs(text, line);
    }
    const qsizetype chunk = chunkAt(line, column);
    const qsizetype end = chunk + 1 < chunkCount(line) ? chunkStart(line, chunk + 1)
                                                       : lineEnd(line) - lineStart(line);
    return terminal_highlighter::highlightLineSpansNear(lineText(text, line), longLine->marks,
                                                        chunkStart(line, chunk), end);
}

bool TerminalLineIndex::hasCachedRuns(qsizetype line) const {
    return m_lines[size_t(line)].runState != RunState::Unknown;
}

qsizetype TerminalLineIndex::chunkCount(qsizetype line) const {
    const auto& longLine = m_lines[size_t(line)].longLine;
    return longLine ? qsizetype(longLine->chunks.size()) : 1;
}

qsizetype TerminalLineIndex::chunkStart(qsizetype line, qsizetype chunk) const {
    const auto& longLine = m_lines[size_t(line)].longLine;
    return longLine ? longLine->chunks[size_t(chunk)].start : 0;
}

qreal TerminalLineIndex::chunkX(qsizetype line, qsizetype chunk) const {
    const auto& longLine = m_lines[size_t(line)].longLine;
    return longLine ? longLine->chunks[size_t(chunk)].x : 0;
}

qsizetype TerminalLineIndex::chunkAt(qsizetype line, qsizetype column) const {
    const auto& longLine = m_lines[size_t(line)].longLine;
    if (!longLine) {
        return 0;
    }
    const auto& chunks = longLine->chunks;
    const auto after = std::upper_bound(chunks.begin(), chunks.end(), column,
                                        [](qsizetype c, const Chunk& k) { return c < k.start; });
    return std::max<qsizetype>(0, qsizetype(after - chunks.begin()) - 1);
}

std::pair<qsizetype, qsizetype> TerminalLineIndex::chunksIn(qsizetype line, qreal left,
                                                            qreal right) const {
    const auto& longLine = m_lines[size_t(line)].longLine;
    if (!longLine) {
        return {0, 0};
    }
    const auto& chunks = longLine->chunks;
    const auto chunkOf = [&](qreal x) {
        const auto after = std::upper_bound(chunks.begin(), chunks.end(), x,
                                            [](qreal v, const Chunk& k) { return v < k.x; });
        return std::max<qsizetype>(0, qsizetype(after - chunks.begin()) - 1);
    };
    return {chunkOf(left), chunkOf(right)};
}

qreal TerminalLineIndex::cursorToX(QStringView text, qsizetype line, qsizetype column) {
    const qsizetype chunk = chunkAt(line, column);
    return chunkX(line, chunk) + layout(text, line, chunk)
                                     .lineAt(0)
                                     .cursorToX(int(column - chunkStart(line, chunk)) + layoutLead);
}

qsizetype TerminalLineIndex::xToCursor(QStringView text, qsizetype line, qreal x) {
    const qsizetype chunk = chunksIn(line, x, x).first;
    const qreal chunkLeft = chunkX(line, chunk);
    const int column = layout(text, line, chunk)
                           .lineAt(0)
                           .xToCursor(x - chunkLeft, QTextLine::CursorBetweenCharacters);
    return chunkStart(line, chunk) + std::max(0, column - layoutLead);
}

QList<QTextLayout::FormatRange> TerminalLineIndex::chunkFormats(QStringView text, qsizetype line,
                                                                qsizetype chunk) {
    const QStringView lineText = this->lineText(text, line);
    const qsizetype from = chunkStart(line, chunk);
    const qsizetype to =
        chunk + 1 < chunkCount(line) ? chunkStart(line, chunk + 1) : lineText.size();
    // A chunk of a long line is coloured from the text near it alone.
    const auto& longLine = m_lines[size_t(line)].longLine;
    const RunSpans spans =
        longLine ? terminal_highlighter::highlightLineSpansNear(lineText, longLine->marks, from, to)
                 : runs(text, line);
    QList<QTextLayout::FormatRange> formats;
    for (const RunSpan& span : spans) {
        const qsizetype start = std::max<qsizetype>(span.start, from);
        const qsizetype end = std::min<qsizetype>(span.start + span.length, to);
        if (start < end) {
            formats.append({int(start - from) + layoutLead, int(end - start),
                            TerminalStyles::format(span.style)});
        }
    }
    return formats;
}

const QTextLayout& TerminalLineIndex::layout(QStringView text, qsizetype line, qsizetype chunk) {
    ChunkLayouts& cached = m_layouts[line];
    const auto found = cached.find(chunk);
    if (found != cached.end() && !found->second.checkColours) {
        return *found->second.layout;
    }
    const QList<QTextLayout::FormatRange> formats = chunkFormats(text, line, chunk);
    if (found != cached.end()) {
        // Shaping costs more than colouring: a chunk whose colours stayed is kept.
        if (formats == found->second.layout->formats()) {
            found->second.checkColours = false;
            return *found->second.layout;
        }
        cached.erase(found);
    }
    const QStringView lineText = this->lineText(text, line);
    const qsizetype from = chunkStart(line, chunk);
    const qsizetype to =
        chunk + 1 < chunkCount(line) ? chunkStart(line, chunk + 1) : lineText.size();
    // The override in front keeps the chunk in stored order: right-to-left
    // letters and the digits beside them are not reordered either.
    auto layout = std::make_unique<QTextLayout>(
        QChar(kLeftToRightOverride) + shownText(lineText.mid(from, to - from)), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->setFormats(formats);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(kUnboundedLineWidth);
    textLine.setPosition(QPointF(0, m_baseline - textLine.ascent()));
    layout->endLayout();
    if (cached.size() >= kMaxCachedChunks) {
        // Drop the chunk farthest from the one in demand.
        const auto farthest = std::abs(cached.begin()->first - chunk) >
                                      std::abs(std::prev(cached.end())->first - chunk)
                                  ? cached.begin()
                                  : std::prev(cached.end());
        cached.erase(farthest);
    }
    return *cached.emplace(chunk, CachedChunk{std::move(layout)}).first->second.layout;
}

void TerminalLineIndex::trimLayouts(qsizetype first, qsizetype last, qsizetype keep) {
    std::erase_if(m_layouts, [&](const auto& entry) {
        return entry.first != keep && (entry.first < first || entry.first > last);
    });
}

qsizetype TerminalLineIndex::cachedLayoutCount() const {
    qsizetype count = 0;
    for (const auto& [line, chunks] : m_layouts) {
        count += qsizetype(chunks.size());
    }
    return count;
}

qsizetype TerminalLineIndex::cachedLayoutLength() const {
    qsizetype length = 0;
    for (const auto& [line, chunks] : m_layouts) {
        for (const auto& [chunk, entry] : chunks) {
            length += entry.layout->text().size();
        }
    }
    return length;
}

QPointF TerminalLineIndex::caretPointIn(QStringView text, qsizetype offset, const QFont& font) {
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
    TerminalLineIndex index(font);
    const QStringView lineText = text.mid(start, end - start);
    index.rebuild(lineText);
    return QPointF(index.cursorToX(lineText, 0, offset - start), qreal(line) * index.lineHeight());
}
