#pragma once

// Line starts, widths, coloured runs and layouts of the terminal text, kept
// up to date from the session model's edit journal so that an edit costs work
// for its own lines only. The text itself stays with the session model.
//
// A very long line is measured and laid out in chunks, so that painting or
// placing the cursor on it lays out only the chunks in sight. Control
// characters are laid out as visible symbols, one drawn code unit for each
// stored one, so columns and offsets stay those of the stored text.

#include <QFont>
#include <QList>
#include <QStringView>
#include <QTextLayout>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/terminal_buffer.h"
#include "view/terminal_highlighter.h"
#include "view/terminal_metrics.h"
#include "view/terminal_widest_lines.h"

class TerminalLineIndex {
public:
    // Which lines an update replaced: `removedLines` old lines starting at
    // `firstLine` became `insertedLines` new ones; `full` means everything.
    struct Damage {
        qsizetype firstLine = 0;
        qsizetype removedLines = 0;
        qsizetype insertedLines = 0;
        bool full = false;
    };

    // Lines longer than this are split into chunks of about `chunkLength`.
    static constexpr qsizetype chunkThreshold = 1024;
    static constexpr qsizetype chunkLength = 256;
    // The line last edited in place is laid out in pieces of at least this
    // many code units, each ending after a space, so that the next edit
    // shapes only the piece it touched. Only lines whose characters add up
    // their advances are cut: their pieces draw what the whole line draws.
    static constexpr qsizetype pieceLength = 24;

    // The code unit drawn for a stored one: C0 controls (but tab and line
    // feed) and DEL as Control Pictures; C1 controls, direction marks,
    // embeddings, overrides and isolates and the line and paragraph
    // separators as the replacement character. With layouts that never
    // reorder, no stored text can reorder or hide what is shown.
    static char16_t shownCode(char16_t code);
    static QString shownText(QStringView line);

    // The font's pixel size sets the row height and the other metrics.
    explicit TerminalLineIndex(const QFont& font);
    ~TerminalLineIndex();

    // Measures `text` anew in another font: widths, advances and baseline
    // follow, laid-out lines are dropped.
    Damage setFont(const QFont& font, QStringView text);

    // What one line costs the index (its entry; short plain lines need no more).
    static std::size_t lineEntryBytes();
    // The heap the index's line entries take, slack included.
    std::size_t lineEntriesCapacityBytes() const;

    Damage rebuild(QStringView text);
    // `edits` are the model's edits, oldest first, that turned the text this
    // index describes into `text`; inconsistent edits fall back to a rebuild.
    Damage applyEdits(QStringView text, const QList<TerminalBuffer::Edit>& edits);

    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    qsizetype textLength() const { return m_textLength; }
    qsizetype lineStart(qsizetype line) const { return m_lines[size_t(line)].start; }
    // Offset of the line's end (its line feed, or the text's end).
    qsizetype lineEnd(qsizetype line) const;
    qsizetype lineAt(qsizetype offset) const;
    QStringView lineText(QStringView text, qsizetype line) const;

    // The line's runs, highlighted on first use and cached until it changes.
    RunSpans runs(QStringView text, qsizetype line);
    bool hasCachedRuns(qsizetype line) const;
    // The runs in the chunk of `column`: for a long line, without colouring it whole.
    RunSpans runsAround(QStringView text, qsizetype line, qsizetype column);

    qreal lineWidth(qsizetype line) const { return m_lines[size_t(line)].width; }
    qreal maxLineWidth() const { return m_maxWidth; }

    // Chunks of a line: a short line is one chunk at column 0 and x 0.
    qsizetype chunkCount(qsizetype line) const;
    qsizetype chunkStart(qsizetype line, qsizetype chunk) const; // column in the line
    qreal chunkX(qsizetype line, qsizetype chunk) const;
    qsizetype chunkAt(qsizetype line, qsizetype column) const;
    // The chunks [first, last] that meet the x range [left, right] of a line.
    std::pair<qsizetype, qsizetype> chunksIn(qsizetype line, qreal left, qreal right) const;

    // A laid-out chunk (no wrapping, baseline placed within the line height,
    // x relative to the chunk); kept until the line changes or is dropped.
    // Its text is a left-to-right override followed by the shown chunk, so
    // column c of the chunk is position c + layoutLead of the layout.
    static constexpr int layoutLead = 1;
    const QTextLayout& layout(QStringView text, qsizetype line, qsizetype chunk = 0);
    // The pen a laid-out chunk is drawn with. A chunk of one plain colour is
    // laid out without formats and takes its colour from the pen: a format
    // would make every paint and every shaping resolve its font again.
    QColor layoutPen(qsizetype line, qsizetype chunk = 0) const;
    // The caret x before `column` of a line, and the column a click at x places.
    qreal cursorToX(QStringView text, qsizetype line, qsizetype column);
    // The caret point before `offset` (clamped) in any text laid out in
    // `font`, found from the offset's own line: (x, row top).
    static QPointF caretPointIn(QStringView text, qsizetype offset, const QFont& font);
    qsizetype xToCursor(QStringView text, qsizetype line, qreal x);
    // Lays out `line` whole again if it is in pieces: a selection's edges
    // would show where its pieces meet.
    void keepWhole(qsizetype line);
    // Forgets layouts outside [first, last] except for line `keep`.
    void trimLayouts(qsizetype first, qsizetype last, qsizetype keep);
    qsizetype cachedLayoutCount() const;
    // Code units held in cached layouts: the layout work a frame needed.
    qsizetype cachedLayoutLength() const;

    const QFont& font() const { return m_font; }
    const TerminalMetrics& metrics() const { return m_metrics; }
    qreal lineHeight() const { return m_metrics.lineHeight(); }
    // Where a row's baseline lies below the row's top.
    qreal baseline() const { return m_baseline; }

private:
    enum class RunState : quint8 { Unknown, Single, Multiple };
    struct Chunk {
        qsizetype start = 0; // column in the line
        double x = 0;
    };
    struct LongLine {
        std::vector<Chunk> chunks;
        terminal_highlighter::LineMarks marks; // kept so colouring a chunk scans no more
    };
    // What the few lines that need more keep: runs of several styles, the
    // chunks of a long line.
    struct Extra {
        std::unique_ptr<RunSpans> spans;
        std::unique_ptr<LongLine> longLine;
    };
    // Sixteen bytes a line: its start, how its runs are known, its width and
    // the slot of its extra (0 for none, otherwise slot + 1).
    struct Line {
        qint64 start : 56 = 0;
        quint64 runState : 2 = 0;    // a RunState
        quint64 singleStyle : 6 = 0; // a TerminalRunStyle
        float width = 0;
        quint32 extra = 0;
    };
    // A laid-out chunk; after an edit elsewhere in its line its text is still
    // right, but its colours are checked again before it is used.
    struct CachedChunk {
        std::unique_ptr<QTextLayout> layout;
        QRgb pen = 0; // the plain colour, or the base colour under formats
        bool checkColours = false;
    };
    // How a chunk is coloured: by `formats`, or, when they are empty, all in `pen`.
    struct ChunkColours {
        QList<QTextLayout::FormatRange> formats;
        QRgb pen = 0;
        friend bool operator==(const ChunkColours&, const ChunkColours&) = default;
    };
    // A line's laid-out chunks by chunk number.
    using ChunkLayouts = std::map<qsizetype, CachedChunk>;
    struct EditedLine {
        qsizetype line = -1;
        std::vector<Chunk> pieces;
    };

    void measureFont(const QFont& font);
    qreal measure(QStringView line) const;
    // The colours of a chunk's runs, relative to the chunk.
    ChunkColours chunkColours(QStringView text, qsizetype line, qsizetype chunk);
    Line measuredLine(QStringView text, qsizetype start, qsizetype end);
    const LongLine* longLineOf(qsizetype line) const;
    // The chunks of a long line or the pieces of the edited one; null for one chunk.
    const std::vector<Chunk>* chunksOf(qsizetype line) const;
    // Whether every character of the line has its own advance, unshaped by its neighbours.
    bool addsUpAdvances(QStringView line) const;
    static qsizetype pieceEnd(QStringView line, qsizetype from);
    // After an edit of `line` in place: cuts it into pieces and keeps those of
    // `before`, its earlier layouts, whose text stayed.
    void cutIntoPieces(QStringView text, qsizetype line, ChunkLayouts before);
    // The edited line is whole again (another line is edited, or it went).
    void forgetPieces();
    LongLine* longLineOf(qsizetype line);
    Extra& extraOf(Line& line); // made when the line has none
    void releaseExtra(Line& line);
    static RunState runStateOf(const Line& line) { return RunState(line.runState); }
    static qsizetype chunkEnd(QStringView line, qsizetype from);
    static bool hasOwnAdvance(char16_t code);
    qreal advanceOf(char16_t code) const;
    // An edit inside one chunked line: cuts and measures only the chunks it
    // touched and shifts those after it.
    void updateChunks(QStringView text, qsizetype line, qsizetype oldStart, qsizetype oldEnd,
                      qsizetype shift);
    qsizetype replaceLines(QStringView text, qsizetype firstLine, qsizetype removed,
                           qsizetype scanFrom, qsizetype scanTo, qsizetype shift);
    // The folded range of a run of edits: [oldStart, oldEnd) of the indexed
    // text became [newStart, newEnd) of `text`.
    Damage applyRange(QStringView text, qsizetype oldStart, qsizetype oldEnd, qsizetype newStart,
                      qsizetype newEnd);
    // The first `lines` lines, `units` code units in all, are gone.
    void dropFrontLines(qsizetype lines, qsizetype units);
    // The widest line's width after lines came, went or changed width.
    void updateMaxWidth();

    QFont m_font;
    TerminalMetrics m_metrics;
    qreal m_advance = 0;      // of one ASCII character when the font is monospaced
    bool m_monospace = false; // plain ASCII lines can then be measured by length
    qreal m_baseline = 0;
    mutable std::unordered_map<char16_t, qreal> m_advances; // of non-ASCII characters

    std::vector<Line> m_lines;
    std::vector<Extra> m_extras;
    std::vector<quint32> m_freeExtras;
    qsizetype m_textLength = 0;
    qreal m_maxWidth = 0;
    TerminalWidestLines m_widest;
    std::unordered_map<qsizetype, ChunkLayouts> m_layouts;
    EditedLine m_edited;
};
