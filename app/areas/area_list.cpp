/*
 * The order and the front are kept by index, a split's pair by id, so close and move note the
 * front's id first and look its index up again afterwards. While a split lasts, the front area is
 * one of the pair: setCurrent puts a newcomer in the place of the one in front, and close ends the
 * split when it loses a member. Ids count up from 0 and are not given out again, so a late lookup
 * of a closed area finds nothing.
 */
#include "areas/area_list.h"

#include <algorithm>

AreaList::AreaList(Workspace* first) {
    Area area;
    area.id = m_nextId++;
    area.workspace = first;
    m_areas.append(area);
}

AreaList::Area* AreaList::byId(int id) {
    const int index = indexOf(id);
    return index >= 0 ? &m_areas[index] : nullptr;
}

const AreaList::Area* AreaList::byId(int id) const {
    const int index = indexOf(id);
    return index >= 0 ? &m_areas[index] : nullptr;
}

int AreaList::indexOf(int id) const {
    for (int i = 0; i < count(); ++i) {
        if (m_areas[i].id == id)
            return i;
    }
    return -1;
}

std::optional<std::pair<int, int>> AreaList::pair() const {
    if (m_split == Split::None)
        return std::nullopt;
    return m_pair;
}

bool AreaList::isShown(int id) const {
    if (id == currentId())
        return true;
    return m_split != Split::None && (m_pair.first == id || m_pair.second == id);
}

int AreaList::add(Workspace* workspace) {
    if (!canAdd())
        return -1;
    const int id = m_nextId++;
    Area area;
    area.id = id;
    area.workspace = workspace;
    m_areas.append(area);
    // Goes through setCurrent so that a split follows: with the pair (0, 1) and 1 in front, new
    // area 2 makes it (0, 2).
    setCurrent(count() - 1);
    return id;
}

bool AreaList::close(int index) {
    if (index < 0 || index >= count() || count() <= 1)
        return false;
    const int id = m_areas[index].id;
    int front = currentId();
    if (m_split != Split::None && (m_pair.first == id || m_pair.second == id)) {
        if (id == front)
            front = m_pair.first == id ? m_pair.second : m_pair.first;
        // Clears the pair, so the partner must be read before this.
        unsplit();
    } else if (id == front) {
        // Chosen while the indexes still hold: of three areas, closing index 1 leads to index 2,
        // closing index 2 to index 1.
        front = m_areas[index + 1 < count() ? index + 1 : index - 1].id;
    }
    m_areas.removeAt(index);
    m_current = indexOf(front);
    return true;
}

void AreaList::move(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    const int front = currentId();
    m_areas.move(from, to);
    m_current = indexOf(front);
}

void AreaList::setCurrent(int index) {
    if (index < 0 || index >= count())
        return;
    const int id = m_areas[index].id;
    if (m_split != Split::None && id != m_pair.first && id != m_pair.second) {
        // The new one takes the place of the one in front.
        const int front = currentId();
        if (m_pair.first == front)
            m_pair.first = id;
        else
            m_pair.second = id;
    }
    m_current = index;
}

void AreaList::next() {
    setCurrent((m_current + 1) % count());
}

void AreaList::previous() {
    // Adding count() keeps the left side of % from going negative: from 0 of 3, (0 + 3 - 1) % 3 is
    // 2.
    setCurrent((m_current + count() - 1) % count());
}

bool AreaList::splitWith(Split orientation, int partnerId) {
    if (orientation == Split::None || partnerId == currentId() || indexOf(partnerId) < 0)
        return false;
    m_split = orientation;
    // The area in front becomes the left or top one; a pair already there is replaced.
    m_pair = {currentId(), partnerId};
    return true;
}

void AreaList::setOrientation(Split orientation) {
    if (m_split == Split::None)
        return;
    if (orientation == Split::None)
        unsplit();
    else
        m_split = orientation;
}

void AreaList::unsplit() {
    m_split = Split::None;
    m_pair = {-1, -1};
}

void AreaList::rename(int index, const QString& name) {
    if (index >= 0 && index < count())
        m_areas[index].name = name.trimmed();
}

void AreaList::setColour(int index, int colour) {
    if (index >= 0 && index < count())
        m_areas[index].colour = colour;
}
