#pragma once

// The screen text with its cursor, its edit journal and its marks: positions
// that every edit moves by one rule. Whole characters (grapheme clusters) are
// its rule too, so no operation can split one. Knows no widget and no session.

#include <QList>
#include <QString>
#include <QStringView>
#include <deque>
#include <memory>
#include <optional>

class TerminalBuffer {
public:
    // One edit: at `position`, `removed` code units were replaced by `inserted`.
    struct Edit {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
    };

    // Where a mark goes when text is inserted exactly at it: it stays in front
    // of the new text, or moves behind it.
    enum class Gravity { StayBefore, MoveAfter };
    // What a mark does when the text around it is removed: it collapses to the
    // edit's position (a position between characters), or it is dropped when
    // the character it stands on (the one at its offset) goes (an anchor on a
    // character, such as a prompt's ">").
    enum class OnRemoval { Collapse, DropWithCharacter };

    // The prompt that opens a command line.
    static constexpr QLatin1StringView prompt{"> "};

    class MarkTable;
    class Range;

    // A position that follows every edit. Moving it or letting it go is cheap;
    // it outlives the buffer safely (then it is dropped).
    class Mark {
    public:
        Mark() = default;
        Mark(Mark&& other) noexcept;
        Mark& operator=(Mark&& other) noexcept;
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        ~Mark();

        // The offset, or -1 once dropped (or never set).
        qsizetype offset() const;
        bool isValid() const { return offset() >= 0; }
        void set(qsizetype offset); // clamped to the text; revives a dropped mark
        void reset();               // lets it go

    private:
        friend class TerminalBuffer;
        friend class Range;
        std::weak_ptr<MarkTable> m_table;
        quint64 m_id = 0;
    };

    // Two marks around a stretch of text that does not grow: text inserted at
    // either end stays outside. Any edit inside it (a removal reaching into it,
    // an insertion strictly between its ends) drops it, since its characters
    // are no longer the ones it was made on.
    class Range {
    public:
        Range() = default;
        bool isValid() const;
        qsizetype start() const;
        qsizetype end() const;

    private:
        friend class TerminalBuffer;
        Mark m_mark; // holds both ends; dropped by an edit inside the range
    };

    TerminalBuffer();
    ~TerminalBuffer();
    TerminalBuffer(const TerminalBuffer&) = delete;
    TerminalBuffer& operator=(const TerminalBuffer&) = delete;

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    qsizetype cursor() const;
    // Clamped to the text and snapped to the start of the character it falls in.
    void setCursor(qsizetype offset);

    // The one way the text changes: marks, the cursor and the journal follow.
    // The cursor follows as a mark of gravity MoveAfter unless the caller sets it.
    void replace(qsizetype position, qsizetype removed, const QString& inserted);
    // Appends `text` at the end, on a new line unless the text is empty or
    // already ends with one, and puts the cursor at the end.
    void appendOnNewLine(const QString& text);
    // Puts the cursor behind an empty prompt to take an entry: the prompt
    // line it stands on when that line holds nothing yet, else a fresh prompt
    // line at the end, so nothing typed is overwritten. Returns the offset.
    qsizetype readyEmptyPrompt();

    // Journal: the revision counts edits; editsSince gives those after
    // `revision`, oldest first, or nullopt when the journal no longer reaches
    // back that far.
    quint64 revision() const { return m_revision; }
    std::optional<QList<Edit>> editsSince(quint64 revision) const;

    static constexpr qsizetype defaultLineLimit = 100'000;
    static constexpr qsizetype defaultByteLimit = qsizetype(64) << 20;
    // The scrollback limit: the most lines and bytes (two per UTF-16 code
    // unit, as the text is held) the text keeps; zero or less bounds nothing
    // of that kind. Only dropOldLines acts on it.
    void setLimit(qsizetype lines, qsizetype bytes);
    qsizetype lineLimit() const { return m_lineLimit; }
    qsizetype byteLimit() const { return m_byteLimit; }
    qsizetype lineCount() const { return m_lineFeeds + 1; }
    // Past the limit, or past `times` the limit when given.
    bool isOverLimit(qsizetype times = 1) const;
    // Drops the oldest whole lines, as one edit, until the text is within the
    // limit, but never text at or behind `floor` (whatever is cut stays above
    // it). Returns the number of lines dropped.
    qsizetype dropOldLines(qsizetype floor);
    // Lines dropped so far by the limit.
    quint64 droppedLines() const { return m_droppedLines; }

    Mark addMark(qsizetype offset, Gravity gravity,
                 OnRemoval onRemoval = OnRemoval::Collapse) const;
    Range addRange(qsizetype start, qsizetype end) const;

    // Lines: [start, end) of the line holding `offset` (end at its line feed or
    // the end of the text), found by looking around `offset` only.
    struct Line {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    Line lineAround(qsizetype offset) const;
    // The line holding `offset` begins with the prompt's ">".
    bool isPromptLine(qsizetype offset) const;
    // The prompt ("> " at the start of a line) ends exactly at `offset`.
    bool isRightBehindPrompt(qsizetype offset) const;
    // The ">" nearest before `offset` (not at it) that begins a line: the
    // prompt of the command line `offset` is on; -1 for none.
    qsizetype promptBefore(qsizetype offset) const;

    // Whole characters around `offset`: the boundary at or before it, the one
    // before it, and the next one after it. A line feed is a character of its
    // own. Found by looking around `offset` only: inside a character too long
    // for that (a letter with hundreds of marks), its code points count as
    // characters. Never between the halves of a surrogate pair.
    struct Graphemes {
        qsizetype atOrBefore = 0;
        qsizetype previous = 0;
        qsizetype next = 0;
    };
    Graphemes graphemesAround(qsizetype offset) const;
    // The end of `count` whole characters from `offset`, stopping in front of a
    // line feed or at the end of the text (what overwrite replaces).
    qsizetype charactersForward(qsizetype offset, qsizetype count) const;
    // Whole characters in `text`, a line feed and a carriage return each one
    // of their own (as the screen's lines count them).
    static qsizetype characterCount(QStringView text);

private:
    // replace() once clamped, with the removed text's line feeds already counted.
    void apply(qsizetype position, qsizetype removed, const QString& inserted,
               qsizetype removedLineFeeds);
    // Journals an edit made to the text and moves the marks with it.
    void record(const Edit& edit);

    QString m_text;
    quint64 m_revision = 0;
    std::deque<Edit> m_journal;
    std::shared_ptr<MarkTable> m_marks;
    Mark m_cursor;
    qsizetype m_lineFeeds = 0;
    qsizetype m_lineLimit = defaultLineLimit;
    qsizetype m_byteLimit = defaultByteLimit;
    quint64 m_droppedLines = 0;
};
