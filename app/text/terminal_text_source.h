#pragma once

// What a view of the screen text reads: the buffer (text, cursor, lines,
// journal, marks), read-only, and one signal when anything shown changed.
// The session model is one; tests pass a bare one.

#include <QObject>

#include "text/terminal_buffer.h"

class TerminalTextSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual const TerminalBuffer& buffer() const = 0;

signals:
    void changed();
};
