#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "areas/area.h"

// The window's work areas, one record each: their order, the one in front,
// the two shown side by side. Knows no widget.
class AreaList {
public:
    static constexpr int maxAreas = 9;

    enum class Split { None, LeftRight, TopBottom };

    using Area = ::Area;

    // One area, in front, holding `first`.
    explicit AreaList(Workspace* first = nullptr);

    int count() const { return int(m_areas.size()); }
    const QList<Area>& areas() const { return m_areas; }
    const Area& at(int index) const { return m_areas[index]; }
    // The record of area `id`; null for none.
    Area* byId(int id);
    const Area* byId(int id) const;
    int indexOf(int id) const;
    int current() const { return m_current; }
    int currentId() const { return m_areas[m_current].id; }
    bool canAdd() const { return count() < maxAreas; }

    Split split() const { return m_split; }
    // The two areas side by side (ids), left or top first; nothing when not split.
    std::optional<std::pair<int, int>> pair() const;
    // The area is on screen: in front, or beside the one in front.
    bool isShown(int id) const;

    // Appends a new area holding `workspace` and brings it to the front; its
    // id, or -1 at the limit. A split goes on with the new area in the place
    // of the one in front.
    int add(Workspace* workspace = nullptr);
    // Removes the area; never the last one. The one in front stays in front;
    // when it is the one removed, its partner of a split comes to the front,
    // else its right neighbour (or the left one at the end). A split that
    // loses one of its areas ends.
    bool close(int index);
    void move(int from, int to);
    // Brings the area to the front. In a split it takes the place of the one
    // in front, unless it is its partner, which then just takes the focus.
    void setCurrent(int index);
    void next();
    void previous();

    // Shows the area in front beside `partnerId` (another area), keeping the focus.
    bool splitWith(Split orientation, int partnerId);
    // Turns a split the other way; nothing when not split.
    void setOrientation(Split orientation);
    void unsplit();

    void rename(int index, const QString& name);
    void setColour(int index, int colour);

private:
    QList<Area> m_areas;
    int m_current = 0;
    int m_nextId = 0;
    Split m_split = Split::None;
    std::pair<int, int> m_pair{-1, -1};
};
