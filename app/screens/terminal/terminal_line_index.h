#pragma once

// Line starts, widths, coloured runs and layouts of the terminal text, kept
// up to date from the session model's edit journal so that an edit costs work
// for its own lines only. The text itself stays with the session model.

#include <QFont>
#include <QList>
#include <QStringView>
#include <QTextLayout>
#include <memory>
#include <unordered_map>
#include <vector>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_highlighter.h"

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

    explicit TerminalLineIndex(const QFont& font);
    ~TerminalLineIndex();

    Damage rebuild(QStringView text);
    // `edits` are the model's edits, oldest first, that turned the text this
    // index describes into `text`; inconsistent edits fall back to a rebuild.
    Damage applyEdits(QStringView text, const QList<TerminalProvider::TextEdit>& edits);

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

    qreal lineWidth(qsizetype line) const { return m_lines[size_t(line)].width; }
    qreal maxLineWidth() const { return m_maxWidth; }

    // The laid-out line (no wrapping, baseline placed within the line
    // height); kept until the line changes or is dropped by trimLayouts.
    const QTextLayout& layout(QStringView text, qsizetype line);
    // Forgets layouts outside [first, last] except for line `keep`.
    void trimLayouts(qsizetype first, qsizetype last, qsizetype keep);
    qsizetype cachedLayoutCount() const { return qsizetype(m_layouts.size()); }

    const QFont& font() const { return m_font; }
    // Where a row's baseline lies below the row's top.
    qreal baseline() const { return m_baseline; }

private:
    enum class RunState : quint8 { Unknown, Single, Multiple };
    struct Line {
        qsizetype start = 0;
        float width = 0;
        RunState runState = RunState::Unknown;
        TerminalRunStyle singleStyle = TerminalRunStyle::Base;
        std::unique_ptr<RunSpans> spans; // only for lines of several runs
    };

    qreal measure(QStringView line) const;
    static bool hasOwnAdvance(char16_t code);
    qreal advanceOf(char16_t code) const;
    qsizetype replaceLines(QStringView text, qsizetype firstLine, qsizetype removed,
                           qsizetype scanFrom, qsizetype scanTo, qsizetype shift);
    void recomputeMaxWidth();

    QFont m_font;
    qreal m_advance = 0;      // of one ASCII character when the font is monospaced
    bool m_monospace = false; // plain ASCII lines can then be measured by length
    qreal m_baseline = 0;
    mutable std::unordered_map<char16_t, qreal> m_advances; // of non-ASCII characters

    std::vector<Line> m_lines;
    qsizetype m_textLength = 0;
    qreal m_maxWidth = 0;
    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> m_layouts;
};
