#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <Qt>

// The arrows of combo boxes, spin boxes and scroll bars: small triangles drawn
// at start and served to the style sheet under ":/style/arrows" as
// "<up|down|left|right>[-disabled].png" (12 px, for the boxes) and
// "scroll-<direction>.png" (10 px, for the scroll bars), each with an "@2x"
// copy for high-density screens.
namespace ArrowImages {

inline constexpr char folder[] = ":/style/arrows";

// Draws and registers the arrows in the colours of the boxes' arrows, of
// their arrows at the end of a range or disabled, and of the scroll bars'
// arrows; later calls do nothing. False when the resource system refused them
// (the boxes then show no arrows).
bool install(const QColor& box, const QColor& disabled, const QColor& scrollBar);

// One arrow pointing `direction`, `size` logical pixels square, for a screen
// of `ratio` device pixels per logical pixel.
QImage draw(Qt::ArrowType direction, const QColor& color, int size, qreal ratio);

} // namespace ArrowImages
