#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "areas/area_list.h"
#include "screens/terminal/terminal_screen.h"

class AreaBar;
class AreaKeyMap;
class AreaPane;
class FrontKeyMap;
class QSplitter;
class ScreenBars;

// The window's home page, whatever the number of work areas: one app bar and
// one toolbar, which act on the area in front, the area bar (shown from the
// second area on), and the areas' screens, one or two of them shown (two
// with a movable divider between them). With one area it is the app bar,
// the toolbar and the terminal, as the window always was.
class AreaHost : public QWidget {
    Q_OBJECT

public:
    explicit AreaHost(AreaKeyMap* keys, QWidget* parent = nullptr);
    ~AreaHost() override;

    AreaBar* bar() const { return m_bar; }
    QSplitter* splitter() const { return m_splitter; }
    // The app bar and the toolbar, as one block.
    QWidget* barsBox() const { return m_barsBox; }
    ScreenBars* bars() const { return m_bars; }
    // The bars' commands: proxies of those of the area in front.
    FrontKeyMap* frontKeys() const { return m_front; }

    // Takes the area's screen.
    void addArea(int id, TerminalScreen* screen);
    // Hands the screen back; its new parent takes it.
    TerminalScreen* takeArea(int id);
    AreaPane* paneOf(int id) const { return m_panes.value(id); }
    // The screen of the area in front, as showAreas was told last.
    TerminalScreen* frontScreen() const { return m_frontScreen; }

    // Shows what the list says: the area in front, its partner of a split,
    // the frames, the area bar from two areas on, and the bars pointed at the
    // area in front.
    void showAreas(const AreaList& areas);
    // The area whose pane holds `widget`; -1 for none.
    int areaAt(const QWidget* widget) const;

    QList<int> splitSizes() const;
    void setSplitSizes(const QList<int>& sizes);

signals:
    // The divider was moved.
    void splitMoved();

private:
    void setFront(TerminalScreen* screen);

    QWidget* m_barsBox;
    FrontKeyMap* m_front;
    ScreenBars* m_bars;
    AreaBar* m_bar;
    QSplitter* m_splitter;
    QHash<int, AreaPane*> m_panes;
    QPointer<TerminalScreen> m_frontScreen;
    std::pair<int, int> m_shownPair{-1, -1};
};
