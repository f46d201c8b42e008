#pragma once

// The host commands that only show something: the assistant may run these at
// once. Every other command it returns waits for the operator's Enter, since
// the screen it read may hold text that third parties wrote (remarks, names).

#include <QStringView>

class DisplayCommands {
public:
    // True only for a known display form. Blanks (space, tab) around the
    // command and the letters' case do not matter; the word ends at a blank,
    // "/" or ":". Anything unusual (a line break or other control character,
    // a letter outside ASCII, punctuation other than "/ : . + -") makes it
    // wait: when in doubt, the operator decides.
    static bool isDisplayOnly(QStringView command);
};
