#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include "areas/area_list.h"

class AreaBar;
class AreaKeyMap;
class AreaPane;
class QSplitter;
class QStackedWidget;
class TerminalScreen;

// The window's home page while it holds several work areas: the app bar and
// toolbar of the area in front, the area bar, and the areas' screens, one or
// two of them shown (two with a movable divider between them).
class AreaHost : public QWidget {
    Q_OBJECT

public:
    explicit AreaHost(AreaKeyMap* keys, QWidget* parent = nullptr);

    AreaBar* bar() const { return m_bar; }
    QSplitter* splitter() const { return m_splitter; }

    // Takes the area's screen, and shows its bars above the areas while it
    // is in front.
    void addArea(int id, TerminalScreen* screen);
    // Hands the screen back, with its bars on it again; its new parent takes it.
    TerminalScreen* takeArea(int id);
    AreaPane* paneOf(int id) const { return m_panes.value(id); }

    // Shows what the list says: the area in front, its partner of a split,
    // the frames and the bars of the one in front.
    void showAreas(const AreaList& areas);
    // The area whose pane holds `widget`; -1 for none.
    int areaAt(const QWidget* widget) const;

    QList<int> splitSizes() const;
    void setSplitSizes(const QList<int>& sizes);

signals:
    // The divider was moved.
    void splitMoved();

private:
    AreaBar* m_bar;
    QStackedWidget* m_bars;
    QSplitter* m_splitter;
    QHash<int, AreaPane*> m_panes;
    std::pair<int, int> m_shownPair{-1, -1};
};
