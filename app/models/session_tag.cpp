/*
 * Cuts a session id down to the tag shown in its place.
 */
#include "models/session_tag.h"

namespace {
constexpr qsizetype kTagLength = 8;
} // namespace

QString sessionTag(const QString& id) {
    if (id.isEmpty())
        return {};
    // Sizes 9, 8 and 1 keep 8, 4 and 0.
    qsizetype kept = id.size() > kTagLength ? kTagLength : id.size() / 2;
    if (kept > 0 && id.at(kept - 1).isHighSurrogate() && id.at(kept).isLowSurrogate())
        --kept;
    return id.left(kept) + QChar(0x2026);
}
