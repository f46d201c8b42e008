#pragma once

// The main window's place between runs: size, position and the maximised
// state, kept in the preferences and restored within the screens now present.

#include <QList>
#include <QRect>
#include <optional>

class QSettings;
class QWidget;

class WindowMemory {
public:
    struct Placement {
        QRect geometry; // the normal (not maximised) geometry, logical pixels
        bool maximized = false;
    };

    static inline const char* const geometryKey = "window_geometry";
    static inline const char* const maximizedKey = "window_maximized";

    // The placement stored at the last close; none at the very first start
    // or when what is stored cannot be read or lies far outside any desktop.
    static std::optional<Placement> load(const QSettings& settings);
    static void save(QSettings& settings, const QWidget& window);

    // `geometry` moved (and shrunk where needed) onto the screen area it
    // overlaps most, or the nearest one when it overlaps none.
    static QRect clampToScreens(const QRect& geometry, const QList<QRect>& screenAreas);
    // The available areas of the screens present.
    static QList<QRect> screenAreas();
};
