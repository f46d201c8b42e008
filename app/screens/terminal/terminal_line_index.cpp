/*
 * Splits a text at its newlines and keeps, for each line, the start offset, the width, the styled
 * runs and a ready text layout. The text itself is not stored: callers pass it in each time, and
 * it must be the one last given to rebuild() or applyEdits(), since the offsets refer to it. Those
 * two measure lines and return the Damage, while runs() and layout() fill their caches on first
 * use. An edit renews only the lines it touches, and later ones keep their caches and are merely
 * shifted.
 */
#include "screens/terminal/terminal_line_index.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

namespace {

// Wide enough that no line of the no-wrap layout is ever broken.
constexpr qreal kUnboundedLineWidth = 1.0e6;

} // namespace

TerminalLineIndex::TerminalLineIndex(const QFont& font) : m_font(font) {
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
    // With ascent 15 and descent 5, a line height of 19.5 puts the baseline at 15 * 19.5 / 20 =
    // 14.625. A font reporting no height would divide by zero, hence the fallback.
    m_baseline = glyphHeight > 0 ? metrics.ascent() * TerminalStyles::lineHeight / glyphHeight
                                 : metrics.ascent();
    // There is at least one line from the start, as after every rebuild, so lineAt() has an entry
    // to land on.
    m_lines.emplace_back();
}

TerminalLineIndex::~TerminalLineIndex() = default;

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
        return QFontMetricsF(m_font).horizontalAdvance(line.toString());
    }
    // Characters that are neither shaped together nor kerned add up their
    // advances, which is what the line's layout gives them.
    qreal width = 0;
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        if (code >= 0x20 && code < 0x7F) {
            width += m_advance;
        } else if (hasOwnAdvance(code)) {
            width += advanceOf(code);
        } else {
            // One tab, surrogate half or combining mark discards the sum so far and has the whole
            // line measured, as its width may depend on its neighbours.
            return QFontMetricsF(m_font).horizontalAdvance(line.toString());
        }
    }
    return width;
}

bool TerminalLineIndex::hasOwnAdvance(char16_t code) {
    return (code >= 0xA0 && code < 0x300 && code != 0xAD) ||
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

// The text after the last newline always counts as a line, even when empty: "a\n" gives lines
// starting at 0 and 2, and an empty text gives one line.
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
        Line line;
        line.start = start;
        line.width = float(measure(text.mid(start, lineEnd - start)));
        m_maxWidth = std::max<qreal>(m_maxWidth, line.width);
        m_lines.push_back(std::move(line));
        if (end < 0) {
            break;
        }
        start = end + 1;
    }
    return Damage{0, oldCount, lineCount(), true};
}

// Each edit's position refers to the text as the edits before it left it, so their order matters.
// Edits that do not fit the indexed length, or do not add up to the new one, lead to a full
// rebuild.
TerminalLineIndex::Damage
TerminalLineIndex::applyEdits(QStringView text, const QList<TerminalProvider::TextEdit>& edits) {
    if (edits.isEmpty()) {
        return text.size() == m_textLength ? Damage{} : rebuild(text);
    }
    // Fold the edits into one range: [oldStart, oldEnd) of the indexed text
    // became [newStart, newEnd) of the present one.
    qsizetype length = m_textLength;
    qsizetype oldStart = 0, oldEnd = 0, newStart = 0, newEnd = 0;
    bool first = true;
    for (const auto& edit : edits) {
        if (edit.position < 0 || edit.removed < 0 || edit.inserted < 0 ||
            edit.position + edit.removed > length) {
            return rebuild(text);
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
            // Example: inserting 2 at 5 gives old [5, 5) and new [5, 7). Removing 1 at 2 then
            // gives start 2 and end 7, so old becomes [2, 5) and new [2, 6). The old bounds are
            // adjusted first because they need the previous newStart and newEnd.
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

    const qsizetype firstLine = lineAt(oldStart);
    const qsizetype lastLine = lineAt(oldEnd);
    const qsizetype scanFrom = lineStart(firstLine);
    qsizetype scanTo = text.indexOf(u'\n', newEnd);
    if (scanTo < 0) {
        scanTo = text.size();
    }
    const qsizetype shift = (newEnd - newStart) - (oldEnd - oldStart);
    const qsizetype removed = lastLine - firstLine + 1;
    m_textLength = text.size();
    const qsizetype inserted = replaceLines(text, firstLine, removed, scanFrom, scanTo, shift);
    return Damage{firstLine, removed, inserted, false};
}

qsizetype TerminalLineIndex::replaceLines(QStringView text, qsizetype firstLine, qsizetype removed,
                                          qsizetype scanFrom, qsizetype scanTo, qsizetype shift) {
    // Only when a replaced line was as wide as the maximum can the maximum drop; otherwise the
    // line that holds it is still there and the full pass is skipped. This must be read before the
    // old entries are overwritten.
    bool maxMayShrink = false;
    for (qsizetype i = firstLine; i < firstLine + removed; ++i) {
        maxMayShrink = maxMayShrink || m_lines[size_t(i)].width >= m_maxWidth;
    }

    std::vector<Line> fresh;
    qsizetype start = scanFrom;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype lineEnd = end < 0 || end > scanTo ? scanTo : end;
        Line line;
        line.start = start;
        line.width = float(measure(text.mid(start, lineEnd - start)));
        m_maxWidth = std::max<qreal>(m_maxWidth, line.width);
        fresh.push_back(std::move(line));
        if (lineEnd >= scanTo) {
            break;
        }
        start = lineEnd + 1;
    }

    const auto inserted = qsizetype(fresh.size());
    const auto firstIt = m_lines.begin() + firstLine;
    // With an equal count the entries are overwritten in place, and the later ones need not move.
    if (inserted == removed) {
        std::move(fresh.begin(), fresh.end(), firstIt);
    } else {
        m_lines.erase(firstIt, firstIt + removed);
        m_lines.insert(m_lines.begin() + firstLine, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    // Lines after the replaced ones still hold offsets into the old text.
    if (shift != 0) {
        for (auto it = m_lines.begin() + firstLine + inserted; it != m_lines.end(); ++it) {
            it->start += shift;
        }
    }
    if (maxMayShrink) {
        recomputeMaxWidth();
    }

    // Layouts of untouched lines survive under their new line numbers.
    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> kept;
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
    // A lone run without a link is fully described by its style, so no vector is kept for it. A
    // lone link run needs its address range and is stored as spans.
    if (spans.size() == 1 && spans.front().urlLength == 0) {
        entry.runState = RunState::Single;
        entry.singleStyle = spans.front().style;
    } else {
        entry.runState = RunState::Multiple;
        entry.spans = std::make_unique<RunSpans>(spans);
    }
    return spans;
}

bool TerminalLineIndex::hasCachedRuns(qsizetype line) const {
    return m_lines[size_t(line)].runState != RunState::Unknown;
}

// The reference holds until the line is replaced, the index is rebuilt or trimLayouts() drops it.
// Renumbering moves only the owning pointer, not the layout.
const QTextLayout& TerminalLineIndex::layout(QStringView text, qsizetype line) {
    auto found = m_layouts.find(line);
    if (found != m_layouts.end()) {
        return *found->second;
    }
    const RunSpans spans = runs(text, line);
    auto layout = std::make_unique<QTextLayout>(lineText(text, line).toString(), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(qsizetype(spans.size()));
    for (const RunSpan& span : spans) {
        formats.append({span.start, span.length, TerminalStyles::format(span.style)});
    }
    layout->setFormats(formats);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(kUnboundedLineWidth);
    // Shifts the line so that its baseline lies at m_baseline whatever its own ascent: with 14.625
    // and an ascent of 15, it sits at -0.375.
    textLine.setPosition(QPointF(0, m_baseline - textLine.ascent()));
    layout->endLayout();
    return *m_layouts.emplace(line, std::move(layout)).first->second;
}

// Both ends are inclusive, and `keep` survives even outside them. Only layouts go; widths and runs
// stay, so a dropped layout is rebuilt without highlighting the line again.
void TerminalLineIndex::trimLayouts(qsizetype first, qsizetype last, qsizetype keep) {
    std::erase_if(m_layouts, [&](const auto& entry) {
        return entry.first != keep && (entry.first < first || entry.first > last);
    });
}
