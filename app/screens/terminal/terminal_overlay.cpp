/*
 * Keeps a see-through child widget fitted over the terminal view's viewport; each viewport resize
 * calls follow(), through which the subclass decides on cover().
 */
#include "screens/terminal/terminal_overlay.h"

#include <QEvent>

#include "view/terminal_view.h"

TerminalOverlay::TerminalOverlay(TerminalView* view, const QString& objectName)
    : QWidget(view), m_view(view), m_viewport(view->viewport()) {
    setObjectName(objectName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The viewport takes its new size after the view's own resize event.
    m_viewport->installEventFilter(this);
}

// Geometry is taken only when showing, so a hidden overlay may be out of date until wanted again.
void TerminalOverlay::cover(bool wanted) {
    if (wanted && m_viewport) {
        setGeometry(m_viewport->geometry());
        raise();
    }
    setVisible(wanted);
}

bool TerminalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == m_viewport)
        follow();
    return QWidget::eventFilter(watched, event);
}
