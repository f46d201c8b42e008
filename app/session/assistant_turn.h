#pragma once

// The assistant's proposed commands waiting for the operator, each tied to the
// answer it came from: a newer answer replaces the older proposals, and an
// older answer's command, once answered, places nothing of a newer one's.

#include <QString>
#include <QStringList>

#include "text/terminal_buffer.h"

class AssistantTurn {
public:
    explicit AssistantTurn(TerminalBuffer& buffer) : m_buffer(buffer) {}

    // Proposed commands not yet placed on a prompt line, next first.
    const QStringList& waiting() const { return m_waiting; }
    // The line holding `offset` carries the proposal placed last.
    bool isPlacedLine(qsizetype offset) const;

    // A new answer's commands: they replace whatever an older answer still
    // proposed, and the first is placed.
    void propose(const QStringList& commands);
    // The line whose ">" is at `prompt` was sent. If it holds the placed
    // proposal, that is no longer tracked and the answer it came from is
    // returned; 0 otherwise.
    quint64 takePlacedLine(qsizetype prompt);
    // Places the next proposal of `answer`, only while that answer is the newest.
    void placeNext(quint64 answer);
    // Drops the waiting proposals, and the placed one while it is as placed
    // (an edited line is the operator's). False when none waited.
    bool drop();

private:
    void placeNext();

    TerminalBuffer& m_buffer;
    quint64 m_answer = 0; // the newest answer that proposed commands
    QStringList m_waiting;
    TerminalBuffer::Mark m_placedPrompt; // on the ">" of the placed line
    QString m_placed;
};
