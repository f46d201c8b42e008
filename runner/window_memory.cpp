/*
 * Keeps a window's place in the settings as text and fits it to the screens present at the next
 * start. save() writes the normal geometry and a maximised flag, and load() returns them only if
 * all four numbers are usable. clampToScreens() then picks the screen the window overlaps most, or
 * the nearest one if it overlaps none, and shrinks and moves the rectangle to lie inside it.
 */
#include "window_memory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

// Far beyond any desktop, and far enough below INT_MAX that QRect's edges,
// centres and the areas compared here cannot overflow.
constexpr int kCoordinateLimit = 1 << 20;

// The cast comes before the multiplication: two sides of 2^20 give 2^40, which an int cannot hold.
qint64 overlap(const QRect& a, const QRect& b) {
    const QRect shared = a.intersected(b);
    return shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
}

// Zero for a point inside the area. QRect's right and bottom are the last pixels inside: for a
// 1920x1080 screen at (0, 0), the point (2000, 500) is 2000 - 1919 = 81 away, giving 6561.
qint64 distanceSquared(const QPoint& point, const QRect& area) {
    const qint64 dx = point.x() < area.left()    ? area.left() - point.x()
                      : point.x() > area.right() ? point.x() - area.right()
                                                 : 0;
    const qint64 dy = point.y() < area.top()      ? area.top() - point.y()
                      : point.y() > area.bottom() ? point.y() - area.bottom()
                                                  : 0;
    return dx * dx + dy * dy;
}

} // namespace

std::optional<WindowMemory::Placement> WindowMemory::load(const QSettings& settings) {
    const QStringList parts =
        settings.value(QLatin1String(geometryKey)).toString().split(QLatin1Char(','));
    // A key that was never written fails here as well, which is the first start.
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        // A hand-edited value out of range is a first start, not a QRect that
        // overflows.
        if (!ok || values[i] < -kCoordinateLimit || values[i] > kCoordinateLimit)
            return std::nullopt;
    }
    // Only the size must be positive; a position may be negative on a screen left of or above the
    // primary one.
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    Placement placement;
    placement.geometry = QRect(values[0], values[1], values[2], values[3]);
    // A missing flag, or text other than exactly "true", means not maximised.
    placement.maximized = settings.value(QLatin1String(maximizedKey)).toString() == u"true";
    return placement;
}

void WindowMemory::save(QSettings& settings, const QWidget& window) {
    // A maximised window keeps the size it goes back to.
    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    settings.setValue(QLatin1String(geometryKey), QStringLiteral("%1,%2,%3,%4")
                                                      .arg(normal.x())
                                                      .arg(normal.y())
                                                      .arg(normal.width())
                                                      .arg(normal.height()));
    settings.setValue(QLatin1String(maximizedKey),
                      window.isMaximized() ? QStringLiteral("true") : QStringLiteral("false"));
    settings.sync();
}

QRect WindowMemory::clampToScreens(const QRect& geometry, const QList<QRect>& screenAreas) {
    // Without a screen, `best` below would stay null.
    if (screenAreas.isEmpty())
        return geometry;
    const QRect* best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect& area : screenAreas) {
        // The strict comparison keeps the earlier screen on a tie and leaves `best` null when
        // nothing overlaps.
        if (const qint64 shared = overlap(geometry, area); shared > bestOverlap) {
            bestOverlap = shared;
            best = &area;
        }
    }
    // The window lies wholly off the present screens, for instance after a monitor was unplugged;
    // its centre decides.
    if (!best) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (const QRect& area : screenAreas) {
            if (const qint64 d = distanceSquared(geometry.center(), area); d < nearest) {
                nearest = d;
                best = &area;
            }
        }
    }
    QRect result(geometry.topLeft(), geometry.size().boundedTo(best->size()));
    // The size was bounded first, so the upper limit is never below the lower one, as std::clamp
    // requires. An 800 wide window at x = 1500 on a 1920 wide screen at 0 moves to 1919 - 800 + 1
    // = 1120.
    result.moveLeft(std::clamp(result.left(), best->left(), best->right() - result.width() + 1));
    result.moveTop(std::clamp(result.top(), best->top(), best->bottom() - result.height() + 1));
    return result;
}

QList<QRect> WindowMemory::screenAreas() {
    QList<QRect> areas;
    // The available area leaves out space reserved for task bars and docks where the platform
    // reports it.
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}
