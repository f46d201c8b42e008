#pragma once

// Whether a link on the screen may be opened at a click, or must first show
// where it really goes: host text can dress one address up as another.

#include <QString>

class LinkCheck {
public:
    // True when `target` should be confirmed before it opens: the text shown
    // for it (`shown`, the label of a markdown link or the address itself)
    // is an address that differs from the target, or the target's host has
    // letters beyond ASCII, or the target carries a user name. Targets that
    // are not http or https never open, so they need no confirmation.
    static bool needsConfirmation(const QString& shown, const QString& target);

    // The target as the operator should read it: every character that is not
    // plain ASCII encoded, the host in its punycode form.
    static QString readableTarget(const QString& target);
};
