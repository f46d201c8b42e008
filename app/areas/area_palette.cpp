/*
 * Answers questions about a fixed table of accent colours by index, with a range check before the
 * table is read, so an index outside it gives an empty value. key() and fromKey() turn an index
 * into a word and back.
 */
#include "areas/area_palette.h"

#include <QCoreApplication>
#include <array>

namespace {

struct Entry {
    const char* key;
    const char* name; // translated in the AreaPalette context
    QRgb rgb;
};

// Each stands at about 7:1 or more against the screen background 0xFF1E1E1E.
constexpr std::array<Entry, 6> kEntries{{
    {"cyan", QT_TRANSLATE_NOOP("AreaPalette", "青色"), 0xFF00BCD4},
    {"yellow", QT_TRANSLATE_NOOP("AreaPalette", "黄色"), 0xFFFFEB3B},
    {"orange", QT_TRANSLATE_NOOP("AreaPalette", "橙色"), 0xFFFFB74D},
    {"pink", QT_TRANSLATE_NOOP("AreaPalette", "粉色"), 0xFFF48FB1},
    {"blue", QT_TRANSLATE_NOOP("AreaPalette", "蓝色"), 0xFF64B5F6},
    {"purple", QT_TRANSLATE_NOOP("AreaPalette", "紫色"), 0xFFCE93D8},
}};

bool inRange(int index) {
    return index >= 0 && index < int(kEntries.size());
}

} // namespace

namespace AreaPalette {

int count() {
    return int(kEntries.size());
}

QColor colour(int index) {
    return inRange(index) ? QColor::fromRgba(kEntries[std::size_t(index)].rgb) : QColor();
}

QString name(int index) {
    // The table holds source texts; translating at each call follows the translator installed at
    // that moment.
    return inRange(index)
               ? QCoreApplication::translate("AreaPalette", kEntries[std::size_t(index)].name)
               : QString();
}

QString key(int index) {
    return inRange(index) ? QString::fromLatin1(kEntries[std::size_t(index)].key) : QString();
}

int fromKey(const QString& key) {
    for (int i = 0; i < count(); ++i) {
        if (key == QLatin1String(kEntries[std::size_t(i)].key))
            return i;
    }
    // The -1 lies outside the table, so colour(), name() and key() answer it with empty values.
    return -1;
}

} // namespace AreaPalette
