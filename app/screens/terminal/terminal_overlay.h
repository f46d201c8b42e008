#pragma once

#include <QPointer>
#include <QWidget>

#include "view/terminal_view.h"

// A drawing laid over the terminal view's viewport: it takes no input or
// focus, covers the viewport while it is wanted and follows its size.
class TerminalOverlay : public QWidget {
    Q_OBJECT

public:
    TerminalOverlay(TerminalView* view, const QString& objectName);

protected:
    // Decides whether the overlay is wanted now and calls cover().
    virtual void follow() = 0;
    // Shown over the whole viewport, on top, or hidden.
    void cover(bool wanted);
    TerminalView* view() const { return m_view; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TerminalView> m_view;
    // Watched for its size; compared as a plain widget, since its events
    // also arrive while the view is being destroyed.
    QPointer<QWidget> m_viewport;
};
