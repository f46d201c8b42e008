#pragma once

// The styled runs a line of the terminal text is split into: their styles,
// their tap actions and their places in the line.

#include <QString>
#include <Qt>
#include <vector>

enum class TerminalRunStyle : quint8 {
    Base,
    Prompt,
    Error,
    HighlightedCode,
    Link,
    LinkFrame,
    Separator,   // the "\n" between two lines; no style of its own
    ActionCode,  // a locator or element number a tap acts on
    StatusAlert, // a status or time limit that needs action
    StatusGood,  // a confirmed status
};

// One run as the screen shows it: its text, style and, for a link, the
// address a tap opens.
struct StyledRun {
    QString text;
    TerminalRunStyle style = TerminalRunStyle::Base;
    QString url; // empty: no tap action

    bool isLink() const { return !url.isEmpty(); }
    Qt::CursorShape pointerShape() const {
        return isLink() ? Qt::PointingHandCursor : Qt::ArrowCursor;
    }
    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// What a tap on a code of an answer places behind the prompt.
enum class TerminalRunAction : quint8 {
    None,
    Sell,     // a class code of an availability line: SD<line><class><seats>
    Retrieve, // a record locator: RT <locator>
    Element,  // an element number of a record display: XE <n>
};

// The same run by position inside its line, as the view caches it.
struct RunSpan {
    qint32 start = 0;
    qint32 length = 0;
    qint32 urlStart = 0;
    qint32 urlLength = 0; // 0: no tap action
    TerminalRunStyle style = TerminalRunStyle::Base;
    TerminalRunAction action = TerminalRunAction::None;
    friend bool operator==(const RunSpan&, const RunSpan&) = default;
};
using RunSpans = std::vector<RunSpan>;
