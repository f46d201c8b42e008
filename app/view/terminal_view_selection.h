#pragma once

// The terminal view's mouse selection: where it was begun and where it was
// extended to, kept on its characters through the text's edits.

#include <QList>
#include <QStringView>
#include <optional>
#include <utility>

#include "text/terminal_buffer.h"

class TerminalViewSelection {
public:
    // Anchor and extent: the anchor lies after the extent for a backward
    // selection; both are equal for a click without a drag.
    using Ends = std::pair<qsizetype, qsizetype>;

    std::optional<Ends> ends() const { return m_ends; }
    // The selected range with its start before its end; nullopt for none.
    std::optional<Ends> ordered() const;
    // False when it was already so.
    bool set(std::optional<Ends> ends);

    // Keeps the selection on its characters through `edits` (oldest first);
    // nullopt edits (the journal no longer reaches back) end it. False when
    // it did not change.
    bool followEdits(const std::optional<QList<TerminalBuffer::Edit>>& edits);

    // The word (letters, digits and "_") around `offset`; empty when none.
    static Ends wordAround(QStringView text, qsizetype offset);

private:
    std::optional<Ends> m_ends;
};
