#pragma once

#include <QString>

// A session id is all the gateway needs to run a command, so wherever one is
// shown or stored for people (the session log, printed pages) only this tag
// stands for it: enough to follow one session, never the whole id.
//
// An id longer than 8 characters gives its first 8 and "…"; a shorter one
// gives its first half (rounded down) and "…", so no tag is ever a whole id.
// An empty id gives an empty tag. A surrogate pair is never cut in two.
QString sessionTag(const QString& id);
