/*
 * Works out the styled runs of a line, cuts wide lines into chunks, lays chunks out on demand and
 * converts between columns and x positions. Callers pick a chunk by column or by x, then layout()
 * colours it through chunkColours(), shapes it and keeps it in m_layouts by line and chunk number.
 * The cuts come from m_edited for the line being edited or from the line's LongLine, else the line
 * is one chunk. Layouts are numbered by chunk, so the cuts and the cached layouts of a line have
 * to change together.
 */
#include "view/terminal_line_index.h"

#include <QTextOption>
#include <algorithm>

// The runs, chunks and layouts of lines: what painting and placing the caret
// ask of the index.

namespace {

// Wide enough that no line of the no-wrap layout is ever broken.
constexpr qreal kUnboundedLineWidth = 1.0e6;
// Laid-out chunks kept for one line; scrolling along a long line drops the
// farthest ones.
constexpr size_t kMaxCachedChunks = 8;
// One code unit put in front of each chunk's text; layoutLead is the matching shift between a
// column of the chunk and a position in its layout.
constexpr char16_t kLeftToRightOverride = 0x202D;

} // namespace

// Highlights a line once and remembers the result in its entry. A plain line in one style is
// packed into the entry itself; anything else goes to the extras as a span list. The caller gets
// its own copy either way.
RunSpans TerminalLineIndex::runs(QStringView text, qsizetype line) {
    Line& entry = m_lines[size_t(line)];
    const QStringView lineText = this->lineText(text, line);
    switch (runStateOf(entry)) {
    case RunState::Single:
        // Only the style was stored, so the span is rebuilt from the line's present length.
        return {RunSpan{0, qint32(lineText.size()), 0, 0, TerminalRunStyle(entry.singleStyle),
                        TerminalRunAction::None}};
    case RunState::Multiple:
        // entry.extra counts from one, hence the subtraction.
        return *m_extras[entry.extra - 1].spans;
    case RunState::Unknown:
        break;
    }
    RunSpans spans = terminal_highlighter::highlightLineSpans(lineText);
    // The entry has room for a style only: a single run with a link or an action must go to the
    // extras, as must an empty result.
    if (spans.size() == 1 && spans.front().urlLength == 0 &&
        spans.front().action == TerminalRunAction::None) {
        entry.runState = quint64(RunState::Single);
        entry.singleStyle = quint64(spans.front().style);
    } else {
        entry.runState = quint64(RunState::Multiple);
        extraOf(entry).spans = std::make_unique<RunSpans>(spans);
    }
    return spans;
}

// On a long line only the runs near the chunk holding `column` are worked out, helped by the
// line's marks. That partial result is not stored, so hasCachedRuns() does not change by it.
RunSpans TerminalLineIndex::runsAround(QStringView text, qsizetype line, qsizetype column) {
    const LongLine* longLine = longLineOf(line);
    if (!longLine) {
        return runs(text, line);
    }
    const qsizetype chunk = chunkAt(line, column);
    // Chunk starts count from the line's start, so the last chunk ends at the line's length and
    // not at its offset in the text.
    const qsizetype end = chunk + 1 < chunkCount(line) ? chunkStart(line, chunk + 1)
                                                       : lineEnd(line) - lineStart(line);
    return terminal_highlighter::highlightLineSpansNear(lineText(text, line), longLine->marks,
                                                        chunkStart(line, chunk), end);
}

bool TerminalLineIndex::hasCachedRuns(qsizetype line) const {
    return runStateOf(m_lines[size_t(line)]) != RunState::Unknown;
}

// Null means the line is not cut: the callers then treat it as one chunk at column 0 and x 0.
// cutIntoPieces() leaves long lines alone, so the two sources do not compete for a line.
const std::vector<TerminalLineIndex::Chunk>* TerminalLineIndex::chunksOf(qsizetype line) const {
    if (line == m_edited.line) {
        return &m_edited.pieces;
    }
    const LongLine* longLine = longLineOf(line);
    return longLine ? &longLine->chunks : nullptr;
}

qsizetype TerminalLineIndex::chunkCount(qsizetype line) const {
    const auto* chunks = chunksOf(line);
    return chunks ? qsizetype(chunks->size()) : 1;
}

qsizetype TerminalLineIndex::chunkStart(qsizetype line, qsizetype chunk) const {
    const auto* chunks = chunksOf(line);
    return chunks ? (*chunks)[size_t(chunk)].start : 0;
}

qreal TerminalLineIndex::chunkX(qsizetype line, qsizetype chunk) const {
    const auto* chunks = chunksOf(line);
    return chunks ? (*chunks)[size_t(chunk)].x : 0;
}

// The search finds the first chunk that starts after `column`; the one before it holds the column.
// With starts 0, 100 and 200, column 100 gives chunk 1 and column 250 gives chunk 2. A column on a
// boundary belongs to the chunk it starts.
qsizetype TerminalLineIndex::chunkAt(qsizetype line, qsizetype column) const {
    const auto* chunks = chunksOf(line);
    if (!chunks) {
        return 0;
    }
    const auto after = std::upper_bound(chunks->begin(), chunks->end(), column,
                                        [](qsizetype c, const Chunk& k) { return c < k.start; });
    return std::max<qsizetype>(0, qsizetype(after - chunks->begin()) - 1);
}

// Both ends of the result are included. With chunks at x 0, 300 and 600, the view from 350 to 700
// gives chunks 1 and 2. An x left of the line gives the first chunk, one beyond its end the last.
std::pair<qsizetype, qsizetype> TerminalLineIndex::chunksIn(qsizetype line, qreal left,
                                                            qreal right) const {
    const auto* chunks = chunksOf(line);
    if (!chunks) {
        return {0, 0};
    }
    const auto chunkOf = [&](qreal x) {
        const auto after = std::upper_bound(chunks->begin(), chunks->end(), x,
                                            [](qreal v, const Chunk& k) { return v < k.x; });
        return std::max<qsizetype>(0, qsizetype(after - chunks->begin()) - 1);
    };
    return {chunkOf(left), chunkOf(right)};
}

// Tells whether the widths of a line's parts sum to the width of the whole, which cutIntoPieces()
// relies on for the x of each piece. The test is made on the characters as shown, not as stored.
bool TerminalLineIndex::addsUpAdvances(QStringView line) const {
    if (!m_monospace) {
        return false;
    }
    return std::all_of(line.begin(), line.end(), [](QChar c) {
        const char16_t code = shownCode(c.unicode());
        return (code >= 0x20 && code < 0x7F) || hasOwnAdvance(code);
    });
}

// A piece has at least pieceLength code units unless the line ends first. With a pieceLength of
// 100 and the next space at column 104, the piece ends at 105 and keeps the space. Without a
// fitting space the rest of the line is one piece.
qsizetype TerminalLineIndex::pieceEnd(QStringView line, qsizetype from) {
    // After a space, before anything that could join it: words are shaped whole.
    for (qsizetype end = from + pieceLength; end < line.size(); ++end) {
        if (line[end - 1] == u' ' && !line[end].isMark() &&
            line[end].category() != QChar::Other_Format)
            return end;
    }
    return line.size();
}

// Cuts a line anew and takes over from `before` the layouts whose text is unchanged, so that a key
// press reshapes only the pieces it touched. Short lines, long lines with chunks of their own and
// lines whose widths do not add up stay whole.
void TerminalLineIndex::cutIntoPieces(QStringView text, qsizetype line, ChunkLayouts before) {
    // Another line held the pieces: its layouts are numbered by them and must go too.
    if (m_edited.line != line) {
        forgetPieces();
    }
    m_edited = {};
    const QStringView lineText = this->lineText(text, line);
    if (lineText.size() <= 2 * pieceLength || longLineOf(line) || !addsUpAdvances(lineText)) {
        return;
    }
    std::vector<Chunk> pieces;
    double x = 0;
    for (qsizetype from = 0; from < lineText.size();) {
        const qsizetype to = pieceEnd(lineText, from);
        // Each piece starts where the measured widths before it end.
        pieces.push_back({from, x});
        x += measure(lineText.mid(from, to - from));
        from = to;
    }
    // A single piece is the whole line, which needs no cutting.
    if (pieces.size() < 2) {
        return;
    }
    // A layout of the same text in the same font is the same wherever the
    // piece now starts; its colours are checked before its next use.
    ChunkLayouts kept;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const qsizetype from = pieces[i].start;
        const qsizetype to = i + 1 < pieces.size() ? pieces[i + 1].start : lineText.size();
        const QStringView piece = lineText.mid(from, to - from);
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString& laidOut = it->second.layout->text();
            // The layout holds the override and the shown characters, so the lengths differ by
            // layoutLead and the stored side is converted before comparing.
            if (laidOut.size() == piece.size() + layoutLead &&
                std::equal(piece.begin(), piece.end(), laidOut.begin() + layoutLead,
                           [](QChar stored, QChar shown) {
                               return shownCode(stored.unicode()) == shown.unicode();
                           })) {
                it->second.checkColours = true;
                kept.emplace(qsizetype(i), std::move(it->second));
                // A layout serves one piece only, even if two pieces have the same text. The loop
                // must end here, as the iterator is no longer valid.
                before.erase(it);
                break;
            }
        }
    }
    m_edited = {line, std::move(pieces)};
    if (!kept.empty()) {
        m_layouts[line] = std::move(kept);
    }
}

// Makes the line a single chunk again if it is the one in pieces; other lines are not touched.
// Chunk numbers asked for earlier no longer hold afterwards.
void TerminalLineIndex::keepWhole(qsizetype line) {
    if (line == m_edited.line) {
        forgetPieces();
    }
}

void TerminalLineIndex::forgetPieces() {
    // Its layouts are numbered by piece; laid out whole again, it draws the same.
    if (m_edited.line >= 0) {
        m_layouts.erase(m_edited.line);
    }
    // Reset last, since the line number is needed to find the layouts.
    m_edited = {};
}

// Adds the chunk's left edge to the position inside its layout. For column 120 in a chunk starting
// at 100, the layout is asked for position 20 plus layoutLead. The chunk is laid out if it was not
// yet.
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
    // A hit in front of the override would give a column below zero.
    return chunkStart(line, chunk) + std::max(0, column - layoutLead);
}

// Clips the runs to the chunk and shifts them to layout positions. For a chunk from 100 to 200, a
// run at 90 of length 30 becomes a format of length 20 at layoutLead.
TerminalLineIndex::ChunkColours TerminalLineIndex::chunkColours(QStringView text, qsizetype line,
                                                                qsizetype chunk) {
    const QStringView lineText = this->lineText(text, line);
    const qsizetype from = chunkStart(line, chunk);
    const qsizetype to =
        chunk + 1 < chunkCount(line) ? chunkStart(line, chunk + 1) : lineText.size();
    // A chunk of a long line is coloured from the text near it alone.
    const LongLine* longLine = longLineOf(line);
    const RunSpans spans =
        longLine ? terminal_highlighter::highlightLineSpansNear(lineText, longLine->marks, from, to)
                 : runs(text, line);
    ChunkColours colours;
    colours.pen = TerminalStyles::color(TerminalRunStyle::Base).rgba();
    for (const RunSpan& span : spans) {
        const qsizetype start = std::max<qsizetype>(span.start, from);
        const qsizetype end = std::min<qsizetype>(span.start + span.length, to);
        if (start < end) {
            colours.formats.append({int(start - from) + layoutLead, int(end - start),
                                    TerminalStyles::format(span.style)});
        }
    }
    if (colours.formats.size() == 1 && colours.formats.front().start == layoutLead &&
        colours.formats.front().length == int(to - from)) {
        const QTextCharFormat& format = colours.formats.front().format;
        // Only a colour: the pen draws it alike.
        if (format.properties().size() == 1 && format.foreground().style() == Qt::SolidPattern) {
            // Read before the list is cleared, as `format` refers into it.
            colours.pen = format.foreground().color().rgba();
            colours.formats.clear();
        }
    }
    return colours;
}

// The cache owns the result: the reference holds until the chunk is recoloured, dropped for
// another, trimmed or forgotten with its pieces.
const QTextLayout& TerminalLineIndex::layout(QStringView text, qsizetype line, qsizetype chunk) {
    ChunkLayouts& cached = m_layouts[line];
    const auto found = cached.find(chunk);
    if (found != cached.end() && !found->second.checkColours) {
        return *found->second.layout;
    }
    ChunkColours colours = chunkColours(text, line, chunk);
    if (found != cached.end()) {
        // Shaping costs more than colouring: a chunk whose colours stayed is kept.
        if (colours == ChunkColours{found->second.layout->formats(), found->second.pen}) {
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
    if (!colours.formats.isEmpty())
        layout->setFormats(colours.formats);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(kUnboundedLineWidth);
    // The ascent is known only once the width is set. With the baseline at 14 and an ascent of 11
    // the line is placed at y 3, so lines with different ascents share one baseline.
    textLine.setPosition(QPointF(0, m_baseline - textLine.ascent()));
    layout->endLayout();
    // The farthest chunk is at one of the two ends of the ordered cache. With chunks 3 to 10 kept
    // and 11 in demand, 3 goes. This runs before the new chunk is added, so that one is never the
    // choice.
    if (cached.size() >= kMaxCachedChunks && longLineOf(line)) {
        // Drop the chunk farthest from the one in demand.
        const auto farthest = std::abs(cached.begin()->first - chunk) >
                                      std::abs(std::prev(cached.end())->first - chunk)
                                  ? cached.begin()
                                  : std::prev(cached.end());
        cached.erase(farthest);
    }
    return *cached.emplace(chunk, CachedChunk{std::move(layout), colours.pen}).first->second.layout;
}

// Gives the colour stored by layout(), so call that first; a chunk not in the cache gets the base
// colour.
QColor TerminalLineIndex::layoutPen(qsizetype line, qsizetype chunk) const {
    if (const auto layouts = m_layouts.find(line); layouts != m_layouts.end()) {
        if (const auto found = layouts->second.find(chunk); found != layouts->second.end())
            return QColor::fromRgba(found->second.pen);
    }
    return TerminalStyles::color(TerminalRunStyle::Base);
}

// Keeps the layouts of lines `first` to `last`, both included, and of line `keep` wherever it is.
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
            // Counts the override in front of each chunk as well.
            length += entry.layout->text().size();
        }
    }
    return length;
}

// Finds the caret without an index of the whole text: only the offset's line is indexed, and the
// row comes from counting line feeds. In "ab\ncd" offset 4 lies in the line starting at 3, so it
// is column 1 of row 1.
QPointF TerminalLineIndex::caretPointIn(QStringView text, qsizetype offset, const QFont& font) {
    if (text.isEmpty()) {
        return {};
    }
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    // At offset 0 the search would start from -1, which Qt takes as the last character.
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
