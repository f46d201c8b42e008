#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "areas/area_bar.h"
#include "areas/area_list.h"

class AreaHost;
class AreaKeyMap;
class FocusHome;
class PageStack;
class PreferencesStore;
class SessionLog;
class TerminalProvider;
class TerminalScreen;
class Workspace;

// The window's work areas: one to nine areas, each a record holding its
// workspace (a session model with its screen), the one in front and the two
// side by side, the area commands, the focus rule, and their place in the
// store. The one area host is always the home page; its tab bar shows from
// the second area on.
class WorkAreas : public QObject {
    Q_OBJECT

public:
    using ModelFactory = std::function<std::unique_ptr<TerminalProvider>()>;

    // Makes the first area's workspace and puts the host on `pages`.
    // `store`: where the layout is kept (the app's one settings writer).
    // `log`: where each area's session is logged (none: nothing is).
    WorkAreas(PageStack* pages, AreaKeyMap* keys, ModelFactory makeModel,
              std::shared_ptr<PreferencesStore> store, QObject* parent = nullptr,
              SessionLog* log = nullptr);
    ~WorkAreas() override;

    // In tab order.
    QList<Workspace*> workspaces() const;
    const AreaList& list() const { return m_list; }
    Workspace* current() const;
    TerminalScreen* currentScreen() const;
    AreaHost* host() const { return m_host; }
    // Models still in the window, and those of closed areas still ending their session.
    QList<TerminalProvider*> models() const;

    // Brings back the areas the store holds, none of them connected.
    void restore();
    // Writes the layout now (the debounced writer keeps it briefly).
    void save();

    // ---- the area commands ---------------------------------------------
    bool newArea();
    // The area's model is retired at once and its live session disconnected,
    // without a question.
    bool closeArea(int index);
    void select(int index);
    void next();
    void previous();
    void moveCurrent(int delta);
    void move(int from, int to);
    // Side by side, then one above the other, then one again; a window of one
    // area gets a second to go beside it.
    void cycleSplit();
    void split(AreaList::Split orientation);
    void unsplit();
    void rename(int index, const QString& name);
    void setColour(int index, int colour);

    // The area has output that was not on screen yet.
    bool hasUnseenOutput(int index) const;
    // How the session log names area `id`: its name, or its number; a closed
    // area keeps what it was named by when it closed.
    QString areaLabel(int id) const;

signals:
    // The areas, their order, the one in front or the split changed.
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A closed area whose session is still ending.
    struct Closing {
        Area area;
        QString label;
    };

    Workspace* makeWorkspace();
    void follow(int id);
    void placeAreas();
    void watchClicks(bool on);
    void refresh();
    // What an area's tab shows, read from its record and model: a key
    // press that changes none of it leaves the tab as it is.
    struct TabState {
        int index = 0;
        QString name;
        QString label;
        qsizetype pending = 0;
        bool connected = false;
        bool unseen = false;
        int colour = 0;
        bool operator==(const TabState&) const = default;
    };
    void refreshTabs();
    void refreshTab(int id);
    TabState tabStateOf(int index) const;
    AreaBar::Tab tabOf(const TabState& shown) const;
    void focusCurrent();
    void wireCommands();
    void enableCommands();
    QCoro::Task<void> endSession(QPointer<Workspace> workspace);

    PageStack* m_pages;
    AreaKeyMap* m_keys;
    ModelFactory m_makeModel;
    std::shared_ptr<PreferencesStore> m_store;
    SessionLog* m_sessionLog = nullptr;
    AreaHost* m_host = nullptr;
    FocusHome* m_focusHome = nullptr;
    AreaList m_list;                  // the records; their workspaces are owned here
    QList<Closing> m_closing;         // owned, ending their sessions
    QHash<int, TabState> m_shownTabs; // by area id: what each tab was last built from
    bool m_watchingClicks = false;
    bool m_restoring = false;
};
