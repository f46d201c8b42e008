#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "areas/area_list.h"

class PreferencesStore;

// The work areas as stored between runs, under their own keys:
//   work_areas       JSON array, one object per area in tab order:
//                    {"name": given name or "", "color": palette word or "",
//                     "account": the area's chosen account or ""}
//   work_area_current  the index of the area in front
//   work_area_split  JSON {"orientation": "left-right" | "top-bottom",
//                    "first": index, "second": index, "sizes": [a, b]}, or
//                    "" when no two areas are side by side
namespace AreaStore {

inline const QString areasKey = QStringLiteral("work_areas");
inline const QString currentKey = QStringLiteral("work_area_current");
inline const QString splitKey = QStringLiteral("work_area_split");

struct StoredArea {
    QString name;
    int colour = -1;
    QString account;
};

struct Layout {
    QList<StoredArea> areas;
    int current = 0;
    AreaList::Split split = AreaList::Split::None;
    int first = -1;
    int second = -1;
    QList<int> sizes;
};

// What the store holds; nothing when it holds no areas (or nothing readable).
std::optional<Layout> read(const PreferencesStore& store);
// The texts of the three keys, in their order above.
QList<QString> texts(const Layout& layout);

} // namespace AreaStore
