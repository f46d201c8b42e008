#pragma once

#include <QSize>

class QWidget;

// The top-level window that holds the app's root view, as a desktop
// program's: never smaller than its bars need, and brought to the front when
// the program is started again.
namespace DesktopWindow {

// The root's own minimum: where its bars still fit, no control over another.
QSize minimumSize(const QWidget* root);
// Keeps the window holding `root` at least `minimumSize(root)`: from its
// first showing (or the next turn of the event loop) and whenever the root's
// layout changes (areas opened, a split).
void keepMinimumSize(QWidget* root);
// Un-minimises, raises and activates `window`; one not shown yet (still
// starting) shows itself.
void bringToFront(QWidget* window);

} // namespace DesktopWindow
