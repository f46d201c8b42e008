#pragma once

// The rules that find what an operator can act on in the host's answers:
// class codes of availability lines (sell), record locators (retrieve),
// element numbers of record displays (cancel), segment statuses and ticket
// time limits that need a look. They sit with the highlighter's line rules
// and, like them, work on one line at a time, when its runs are made.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>

#include "view/terminal_runs.h"

class AnswerRules {
    Q_DECLARE_TR_FUNCTIONS(AnswerRules)

public:
    // Longer lines are no answer lines of these shapes; they are not searched.
    static constexpr qsizetype maxLineLength = 256;
    static constexpr int minimumSeats = 1;
    static constexpr int maximumSeats = 9;

    // The runs of a line that no earlier rule took, when it holds a locator,
    // an element number, a status that stands out or a ticket time limit
    // close at hand; empty when it holds none.
    static RunSpans answerSpans(QStringView line);
    // Gives the class codes of an availability line (`spans` as the flight
    // rule made them) their sell action, when the line starts with its number.
    static void addSellActions(QStringView line, RunSpans& spans);

    // What a tap on `span` of `line` places behind the prompt: "SD1Y2",
    // "RT B8LXX8", "XE 3"; empty for a run without an action.
    static QString entryFor(QStringView line, const RunSpan& span, int seats);
    // The number a Shift+tap on an element number puts at the cursor ("3").
    static QString elementNumber(QStringView line, const RunSpan& span);
    // What a screen reader hears for the action: "舱位 Y，4 座，订座".
    static QString actionName(QStringView line, const RunSpan& span, int seats);
    // What hovering an actionable run shows (a class's seats); empty when
    // the run itself tells nothing more.
    static QString actionToolTip(QStringView line, const RunSpan& span);
    // The status or code word at `column` of a line with a flight number:
    // [start, end) of the word, or start == end when there is none.
    static std::pair<qsizetype, qsizetype> codeWordAt(QStringView line, qsizetype column);
    // Whether the line names a flight (CA1501, 3U8881): statuses count only there.
    static bool hasFlightNumber(QStringView line);

    // The clock the time limit rule reads; tests set their own.
    static void setClock(std::function<QDateTime()> now);
    // Whether a time limit of "HHMM" on "DDMMM" is past or within two hours.
    static bool ticketLimitIsNear(QStringView hhmm, QStringView dayMonth, const QDateTime& now);
};
