#pragma once

// The keys named outside the key map's users (the first-run note), read from
// the one key map in app/actions/.

#include "actions/key_map.h"

namespace TerminalKeys {

inline QKeySequence accounts() {
    return KeyMap::key(KeyMap::Command::Accounts);
}
inline QString keyText(const QKeySequence& key) {
    return KeyMap::keyText(key);
}

} // namespace TerminalKeys
