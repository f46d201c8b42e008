#pragma once

// The terminal view's mouse selection: where it was begun and where it was
// extended to, held as a range of the buffer, so that it stays on the
// characters it was made on. Text inserted at either end stays outside; an
// edit inside it ends it, so a copy never takes text the operator did not
// select.

#include <QStringView>
#include <optional>
#include <utility>

#include "text/terminal_buffer.h"

class TerminalViewSelection {
public:
    // Anchor and extent: the anchor lies after the extent for a backward
    // selection; both are equal for a click without a drag.
    using Ends = std::pair<qsizetype, qsizetype>;

    std::optional<Ends> ends() const;
    // The ends as last set or followed, which is what was drawn.
    std::optional<Ends> reported() const { return m_reported; }
    // The selected range with its start before its end; nullopt for none.
    std::optional<Ends> ordered() const;
    // False when it was already so.
    bool set(const TerminalBuffer& buffer, std::optional<Ends> ends);
    // After the text changed: a click's collapsed selection only placed the
    // cursor and ends with any edit; a range an edit reached into is gone.
    // False when the ends did not change.
    bool textChanged();

    // The word (letters, digits and "_") around `offset`; empty when none.
    static Ends wordAround(QStringView text, qsizetype offset);

private:
    TerminalBuffer::Range m_range;
    bool m_backward = false;
    std::optional<Ends> m_reported; // the ends last handed out
};
