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
class PageStack;
class PreferencesStore;
class SessionLog;
class TerminalProvider;
class TerminalScreen;
class Workspace;

// The window's work areas: one to nine workspaces, each a session model with
// its screen, the one in front and the two side by side, the area bar, the
// area commands, and their place in the store. With one area the home page is
// that area's screen, as it always was; from the second on it is the AreaHost.
class WorkAreas : public QObject {
    Q_OBJECT

public:
    using ModelFactory = std::function<std::unique_ptr<TerminalProvider>()>;

    // Makes the first area's workspace and puts its screen on `pages`.
    // `store`: where the layout is kept (the app's one settings writer).
    // `log`: where each area's session is logged (none: nothing is).
    WorkAreas(PageStack* pages, AreaKeyMap* keys, ModelFactory makeModel,
              std::shared_ptr<PreferencesStore> store, QObject* parent = nullptr,
              SessionLog* log = nullptr);
    ~WorkAreas() override;

    // In tab order.
    const QList<Workspace*>& workspaces() const { return m_workspaces; }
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
    // A live session of the area is disconnected at once, without a question.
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

signals:
    // The areas, their order, the one in front or the split changed.
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Workspace* makeWorkspace();
    void follow(Workspace* workspace, int id);
    void placeAreas();
    void useHost(bool several);
    void refresh();
    void refreshTabs();
    void refreshTab(int id);
    AreaBar::Tab tabOf(int index) const;
    void focusCurrent();
    void wireCommands();
    void enableCommands();
    QCoro::Task<void> endSession(QPointer<Workspace> workspace);

    PageStack* m_pages;
    AreaKeyMap* m_keys;
    ModelFactory m_makeModel;
    std::shared_ptr<PreferencesStore> m_store;
    SessionLog* m_sessionLog = nullptr;
    AreaList m_list;
    QList<Workspace*> m_workspaces; // owned, in tab order
    QList<Workspace*> m_closing;    // owned, ending their sessions
    AreaHost* m_host = nullptr;
    QHash<int, quint64> m_seenRevision; // by area id
    QHash<int, bool> m_unseen;          // by area id
    bool m_restoring = false;
};
