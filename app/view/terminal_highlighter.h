#pragma once

// Colouring of the terminal text: splits each line into styled runs by the
// line rules (prompt, error, links, flight codes) and holds the style table.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <Qt>
#include <vector>

#include "view/terminal_metrics.h"
#include "view/terminal_runs.h"

// The look of the terminal text; the sizes are those at the default font size.
struct TerminalStyles {
    static constexpr qreal fontPixelSize = TerminalMetrics::defaultFontPixels;
    static constexpr qreal lineHeight = TerminalMetrics().lineHeight(); // 19.5
    static constexpr QRgb background = 0xFF1E1E1E;
    static constexpr QRgb selection = 0x6600FF00;
    static constexpr QRgb cursorBar = 0xFF00FF00;
    static constexpr qreal cursorBarWidth = 2;
    static constexpr qreal cursorBarHeight = TerminalMetrics().cursorBarHeight(); // 18

    // "JetBrainsMono" with the installed family name and a CJK fallback.
    static QFont baseFont(int pixels = TerminalMetrics::defaultFontPixels);
    static QColor color(TerminalRunStyle style);
    static QTextCharFormat format(TerminalRunStyle style);
};

namespace terminal_highlighter {

// What the rules look for anywhere in a line to choose its rule. A long
// line keeps them and updates them from its edits rather than scanning the
// whole line each time a piece of it is coloured.
struct LineMarks {
    bool markdownLink = false; // "](http"
    bool secureUrl = false;    // "https://"
    bool plainUrl = false;     // "http://"
    bool flightOpen = false;   // "DS#"
    bool flightClosed = false; // "DS!"
    friend bool operator==(const LineMarks&, const LineMarks&) = default;
};
LineMarks lineMarks(QStringView line);
// The marks of `line` after [from, from + inserted) of it was written over a
// line whose marks were `before`: the edit's neighbourhood is searched, and
// the whole line only for a mark the edit may have removed.
LineMarks updatedLineMarks(const LineMarks& before, QStringView line, qsizetype from,
                           qsizetype inserted);

// Runs of one line under the first rule that applies; always joins to `line`.
RunSpans highlightLineSpans(QStringView line);
// The runs of `line` inside [from, to), clipped to it, as highlightLineSpans
// gives them, found from the text near the range only: a long line is not
// matched whole for the piece of it in sight. Runs longer than the 2048
// code units looked at on either side may start or end differently.
RunSpans highlightLineSpansNear(QStringView line, qsizetype from, qsizetype to);
RunSpans highlightLineSpansNear(QStringView line, const LineMarks& marks, qsizetype from,
                                qsizetype to);
RunSpans highlightBareUrlSpans(QStringView line);
RunSpans highlightMarkdownLinkSpans(QStringView line);
RunSpans highlightFlightSpans(QStringView line);

QList<StyledRun> toRuns(QStringView line, const RunSpans& spans);

QList<StyledRun> highlightLine(const QString& line);
QList<StyledRun> highlightBareUrls(const QString& line);
QList<StyledRun> highlightMarkdownLinkLine(const QString& line);
QList<StyledRun> highlightFlightLine(const QString& line);
// All lines' runs with a separator run before every line but the first; an
// empty text gives one empty base run.
QList<StyledRun> buildTextSpan(const QString& text);

} // namespace terminal_highlighter
