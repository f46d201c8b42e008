#pragma once

#include <QFont>
#include <QList>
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
    void changeEvent(QEvent* event) override;
    void follow() override;

private:
    // The wrapped lines' heights at one width: the cursor's fade repaints
    // under the note many times a second, and measuring the text again for
    // each repaint cost more than drawing it.
    struct Layout {
        int width = -1;
        QFont font;
        QStringList text;
        QList<qreal> heights;
        qreal total = 0;
        qreal leading = 0;
    };
    const Layout& layout();

    bool wanted() const;
    // A change of the model that leaves the note as it is (a key typed at a
    // full screen) neither moves nor raises it, which would repaint the viewport.
    void followModel();

    QPointer<TerminalProvider> m_provider;
    Layout m_layout;
};
