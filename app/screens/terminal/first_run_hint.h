#pragma once

#include <QPointer>
#include <QStringList>

#include "screens/terminal/terminal_overlay.h"

class TerminalProvider;

// A quiet note over the empty terminal, while no session is open and the
// screen text is empty, on how to connect. It is drawn only: the screen text
// stays empty and the note takes no input.
class FirstRunHint : public TerminalOverlay {
    Q_OBJECT

public:
    FirstRunHint(TerminalView* view, TerminalProvider* provider);

    // The lines drawn; the demo account only in a build against the local simulator.
    QStringList lines() const;
    // True when `gatewayUrl` is the local simulator's loopback address.
    static bool isLocalSimulator(const QString& gatewayUrl);

protected:
    void paintEvent(QPaintEvent* event) override;
    void follow() override;

private:
    QPointer<TerminalProvider> m_provider;
};
