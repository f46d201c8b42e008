/*
 * Turns the stored texts of the area layout into a Layout and back. read() takes the areas first,
 * then the index in front, then the split, because each later part is checked against the earlier
 * ones. An unusable area list makes it return nothing, while a bad index or split falls back to a
 * default. texts() builds the three strings and leaves the writing to its caller.
 */
#include "areas/area_store.h"

#include <nlohmann/json.hpp>

#include "areas/area_palette.h"
#include "services/preferences_store.h"

namespace {

using Json = nlohmann::ordered_json;

// A missing key or a value of another type gives an empty string; get() on the wrong type would
// throw.
QString stringIn(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

int indexIn(const Json& object, const char* key) {
    const auto it = object.find(key);
    // The -1 for a missing or non-integer value fails the range check in read().
    return it != object.end() && it->is_number_integer() ? int(it->get<qint64>()) : -1;
}

QString dump(const Json& json) {
    // Compact output that keeps non-ASCII text; invalid UTF-8 is replaced instead of throwing.
    return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

namespace AreaStore {

std::optional<Layout> read(const PreferencesStore& store) {
    const std::optional<QString> stored = store.getString(areasKey);
    if (!stored)
        return std::nullopt;
    // With exceptions off, broken text comes back as a discarded value, tested next.
    const Json areas = Json::parse(stored->toStdString(), nullptr, false);
    if (areas.is_discarded() || !areas.is_array() || areas.empty())
        return std::nullopt;
    Layout layout;
    for (const Json& area : areas) {
        if (!area.is_object())
            continue;
        layout.areas.append({stringIn(area, "name"), AreaPalette::fromKey(stringIn(area, "color")),
                             stringIn(area, "account")});
        if (layout.areas.size() == AreaList::maxAreas)
            break;
    }
    if (layout.areas.isEmpty())
        return std::nullopt;
    const int count = int(layout.areas.size());
    // Missing or non-numeric text makes toInt() return 0, the first area.
    layout.current = store.getString(currentKey).value_or(QString()).toInt();
    if (layout.current < 0 || layout.current >= count)
        layout.current = 0;

    const Json split =
        Json::parse(store.getString(splitKey).value_or(QString()).toStdString(), nullptr, false);
    if (!split.is_object())
        return layout;
    const QString orientation = stringIn(split, "orientation");
    const int first = indexIn(split, "first");
    const int second = indexIn(split, "second");
    // The pair must be two different existing areas with one of them in front: with 3 areas and
    // current 2, the pair 0 and 1 is refused.
    const bool valid = first >= 0 && second >= 0 && first < count && second < count &&
                       first != second && (layout.current == first || layout.current == second);
    if (!valid)
        return layout;
    if (orientation == u"left-right")
        layout.split = AreaList::Split::LeftRight;
    else if (orientation == u"top-bottom")
        layout.split = AreaList::Split::TopBottom;
    else
        return layout;
    layout.first = first;
    layout.second = second;
    // Sizes are optional: without two integers here the split still stands, and layout.sizes stays
    // empty.
    if (const auto it = split.find("sizes"); it != split.end() && it->is_array() &&
                                             it->size() == 2 && (*it)[0].is_number_integer() &&
                                             (*it)[1].is_number_integer()) {
        layout.sizes = {int((*it)[0].get<qint64>()), int((*it)[1].get<qint64>())};
    }
    return layout;
}

QList<QString> texts(const Layout& layout) {
    Json areas = Json::array();
    for (const StoredArea& area : layout.areas) {
        areas.push_back({{"name", area.name.toStdString()},
                         {"color", AreaPalette::key(area.colour).toStdString()},
                         {"account", area.account.toStdString()}});
    }
    QString split;
    if (layout.split != AreaList::Split::None) {
        Json json = {{"orientation",
                      layout.split == AreaList::Split::LeftRight ? "left-right" : "top-bottom"},
                     {"first", layout.first},
                     {"second", layout.second}};
        if (layout.sizes.size() == 2)
            json["sizes"] = {layout.sizes[0], layout.sizes[1]};
        split = dump(json);
    }
    return {dump(areas), QString::number(layout.current), split};
}

} // namespace AreaStore
