#include "areas/work_areas.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include "actions/area_key_map.h"
#include "areas/area_bar.h"
#include "areas/area_host.h"
#include "areas/area_palette.h"
#include "areas/focus_home.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "sessionlog/session_logger.h"
#include "style/theme.h"
#include "workspace/shutdown_path.h"
#include "workspace/workspace.h"

WorkAreas::WorkAreas(PageStack* pages, AreaKeyMap* keys, ModelFactory makeModel,
                     std::shared_ptr<PreferencesStore> store, QObject* parent, SessionLog* log)
    : QObject(parent), m_pages(pages), m_keys(keys), m_makeModel(std::move(makeModel)),
      m_store(std::move(store)), m_sessionLog(log), m_host(new AreaHost(keys, pages)) {
    AreaBar* bar = m_host->bar();
    connect(bar, &AreaBar::activated, this, &WorkAreas::select);
    connect(bar, &AreaBar::moved, this, &WorkAreas::move);
    connect(bar, &AreaBar::renamed, this, [this](int id, const QString& name) {
        // The area the field was opened for, wherever its tab is now; gone: nothing.
        if (const int index = m_list.indexOf(id); index >= 0)
            rename(index, name);
    });
    // Esc in the name field: the keys go back to the terminal, as after a rename.
    connect(bar, &AreaBar::renameCancelled, this, &WorkAreas::focusCurrent);
    connect(bar, &AreaBar::colourChosen, this, &WorkAreas::setColour);
    connect(m_host, &AreaHost::splitMoved, this, &WorkAreas::save);
    // Made inside the stack: with the app's style sheet, a move into another
    // parent styles the whole host again.
    m_pages->insertWidget(0, m_host);
    m_pages->setCurrentWidget(m_host);

    Workspace* first = makeWorkspace();
    m_list.byId(m_list.currentId())->workspace = first;
    m_host->addArea(m_list.currentId(), first->screen());
    follow(m_list.currentId());
    m_host->showAreas(m_list);
    refreshTabs();

    wireCommands();
    connect(m_pages, &QStackedWidget::currentChanged, this, &WorkAreas::enableCommands);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Keys go to the area in front only: a screen behind that takes the
        // focus by itself (its first frame) hands it back.
        const int id = now ? m_host->areaAt(now) : -1;
        if (id >= 0 && id != m_list.currentId())
            focusCurrent();
    });
    m_focusHome = new FocusHome(
        m_pages, [this] { focusCurrent(); }, this);
    enableCommands();
}

WorkAreas::~WorkAreas() {
    watchClicks(false);
    disconnect(qApp, nullptr, this, nullptr);
    // Screens before their models, and both before the host they lie in.
    const QList<Closing> closing = std::exchange(m_closing, {});
    for (const Closing& area : closing)
        delete area.area.workspace;
    qDeleteAll(workspaces());
    delete std::exchange(m_host, nullptr);
}

QList<Workspace*> WorkAreas::workspaces() const {
    QList<Workspace*> all;
    for (const Area& area : m_list.areas())
        all.append(area.workspace);
    return all;
}

Workspace* WorkAreas::current() const {
    return m_list.at(m_list.current()).workspace;
}

TerminalScreen* WorkAreas::currentScreen() const {
    Workspace* workspace = current();
    return workspace ? workspace->screen() : nullptr;
}

QList<TerminalProvider*> WorkAreas::models() const {
    QList<TerminalProvider*> models;
    for (const Area& area : m_list.areas())
        models.append(area.workspace->model());
    for (const Closing& area : m_closing)
        models.append(area.area.workspace->model());
    return models;
}

Workspace* WorkAreas::makeWorkspace() {
    // What the areas share reaches each through its model's desk.
    return new Workspace(m_makeModel(), m_host, this);
}

// ---- one area's record ------------------------------------------------------

void WorkAreas::follow(int id) {
    Area* area = m_list.byId(id);
    TerminalProvider* model = area->workspace->model();
    if (m_sessionLog) {
        new SessionLogger(
            model, m_sessionLog, [this, id] { return areaLabel(id); }, area->workspace);
    }
    area->seenRevision = model->textRevision();
    connect(model, &TerminalProvider::changed, this, [this, model, id] {
        Area* area = m_list.byId(id);
        if (!area)
            return;
        // Output written while the area was out of sight marks its tab.
        if (model->textRevision() != area->seenRevision) {
            area->seenRevision = model->textRevision();
            if (!m_list.isShown(id))
                area->unseen = true;
        }
        refreshTab(id);
    });
}

QString WorkAreas::areaLabel(int id) const {
    // Entries name the area as its tab does: its name, or its number.
    if (const int index = m_list.indexOf(id); index >= 0) {
        const QString& name = m_list.at(index).name;
        return name.isEmpty() ? QString::number(index + 1) : name;
    }
    for (const Closing& area : m_closing) {
        if (area.area.id == id)
            return area.label;
    }
    return {};
}

bool WorkAreas::hasUnseenOutput(int index) const {
    return index >= 0 && index < m_list.count() && m_list.at(index).unseen;
}

// ---- the layout ---------------------------------------------------------------

void WorkAreas::placeAreas() {
    for (int i = 0; i < m_list.count(); ++i) {
        const int id = m_list.at(i).id;
        if (Area* area = m_list.byId(id); m_list.isShown(id)) {
            area->unseen = false;
            area->seenRevision = area->workspace->model()->textRevision();
        }
    }
    m_host->showAreas(m_list);
    watchClicks(m_list.count() > 1);
    refresh();
}

// A press anywhere in an area chooses it, which matters only while there are several.
void WorkAreas::watchClicks(bool on) {
    if (on == m_watchingClicks)
        return;
    m_watchingClicks = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void WorkAreas::refresh() {
    refreshTabs();
    enableCommands();
    // While m_restoring is set, a refresh neither moves the focus nor saves the layout.
    if (!m_restoring) {
        focusCurrent();
        save();
    }
    emit layoutChanged();
}

void WorkAreas::refreshTabs() {
    QList<AreaBar::Tab> tabs;
    m_shownTabs.clear();
    for (int i = 0; i < m_list.count(); ++i) {
        const TabState state = tabStateOf(i);
        m_shownTabs.insert(m_list.at(i).id, state);
        tabs.append(tabOf(state));
    }
    m_host->bar()->setTabs(tabs, m_list.current());
}

// A change of one area's model touches its own tab only, and only when
// something the tab shows changed.
void WorkAreas::refreshTab(int id) {
    const int index = m_list.indexOf(id);
    if (index < 0)
        return;
    const TabState state = tabStateOf(index);
    if (const auto shown = m_shownTabs.constFind(id);
        shown != m_shownTabs.cend() && *shown == state)
        return;
    m_shownTabs.insert(id, state);
    m_host->bar()->setTab(index, tabOf(state));
}

WorkAreas::TabState WorkAreas::tabStateOf(int index) const {
    const Area& area = m_list.at(index);
    const TerminalProvider* model = area.workspace->model();
    TabState state;
    state.index = index;
    state.name = area.name;
    state.connected = model->isConnected();
    state.pending = model->pendingCommands().size();
    state.label = area.name;
    if (state.label.isEmpty() && state.connected)
        state.label = model->currentAccountName().value_or(model->username());
    state.unseen = area.unseen;
    state.colour = area.colour;
    return state;
}

AreaBar::Tab WorkAreas::tabOf(const TabState& shown) const {
    const QString label = shown.label.isEmpty() ? tr("未连接") : shown.label;
    const int number = shown.index + 1;
    AreaBar::Tab tab;
    tab.areaId = m_list.at(shown.index).id;
    tab.name = shown.name.isEmpty() ? label : shown.name;
    tab.text = QStringLiteral("%1 %2").arg(number).arg(label);
    QString state = shown.connected ? tr("已连接") : tr("未连接");
    if (shown.pending > 0) {
        tab.text += QStringLiteral(" (%1)").arg(shown.pending);
        state = tr("%1 条指令等待应答").arg(shown.pending);
    }
    tab.unseenOutput = shown.unseen;
    tab.accessibleName = label == state ? tr("区域 %1：%2").arg(number).arg(label)
                                        : tr("区域 %1：%2，%3").arg(number).arg(label, state);
    if (tab.unseenOutput)
        tab.accessibleName += tr("，有新输出");
    tab.toolTip = tab.accessibleName;
    tab.stateColour = Theme::color(shown.pending > 0 ? Theme::orange
                                   : shown.connected ? Theme::green
                                                     : Theme::red);
    tab.accent = AreaPalette::colour(shown.colour);
    return tab;
}

void WorkAreas::focusCurrent() {
    // With another page on top, the focus stays where it is.
    if (TerminalScreen* screen = currentScreen(); screen && m_pages->currentIndex() == 0)
        screen->state()->ensureFocus();
}

// ---- the commands -------------------------------------------------------------

void WorkAreas::wireCommands() {
    using C = AreaKeyMap::Command;
    const auto on = [this](C command, auto run) {
        connect(m_keys->action(command), &QAction::triggered, this, std::move(run));
    };
    on(C::NewArea, [this] { newArea(); });
    on(C::CloseArea, [this] { closeArea(m_list.current()); });
    on(C::NextArea, [this] { next(); });
    on(C::PreviousArea, [this] { previous(); });
    on(C::MoveAreaLeft, [this] { moveCurrent(-1); });
    on(C::MoveAreaRight, [this] { moveCurrent(1); });
    on(C::SplitArea, [this] { cycleSplit(); });
    on(C::SplitLeftRight, [this] { split(AreaList::Split::LeftRight); });
    on(C::SplitTopBottom, [this] { split(AreaList::Split::TopBottom); });
    on(C::Unsplit, [this] { unsplit(); });
    on(C::RenameArea, [this] { m_host->bar()->startRename(m_list.current()); });
    for (int i = 0; i < AreaKeyMap::selectKeyCount; ++i)
        on(AreaKeyMap::selectArea(i), [this, i] { select(i); });
}

// While a page lies over the areas (the settings), the area commands wait.
void WorkAreas::enableCommands() {
    using C = AreaKeyMap::Command;
    const bool home = m_pages->currentIndex() == 0;
    const bool several = m_list.count() > 1;
    // Gives each command the page condition first. The lines below narrow it for some of them, so
    // they must come after this loop.
    for (int i = 0; i < AreaKeyMap::commandCount; ++i)
        m_keys->action(C(i))->setEnabled(home);
    m_keys->action(C::NewArea)->setEnabled(home && m_list.canAdd());
    m_keys->action(C::CloseArea)->setEnabled(home && several);
    m_keys->action(C::Unsplit)->setEnabled(home && m_list.split() != AreaList::Split::None);
    m_keys->action(C::RenameArea)->setEnabled(home && several);
    for (C command : {C::NextArea, C::PreviousArea, C::MoveAreaLeft, C::MoveAreaRight})
        m_keys->action(command)->setEnabled(home && several);
}

bool WorkAreas::newArea() {
    if (!m_list.canAdd())
        return false;
    Workspace* workspace = makeWorkspace();
    const int id = m_list.add(workspace);
    m_host->addArea(id, workspace->screen());
    follow(id);
    placeAreas();
    return true;
}

bool WorkAreas::closeArea(int index) {
    if (m_list.count() <= 1 || index < 0 || index >= m_list.count())
        return false;
    const Area area = m_list.at(index);
    Workspace* workspace = area.workspace;
    // At once: an answer still on its way must not run its commands in an
    // area that is gone.
    workspace->model()->retire();
    // Its session's last entries in the log keep the name it had.
    m_closing.append({area, areaLabel(area.id)});
    connect(workspace, &QObject::destroyed, this, [this, id = area.id] {
        m_closing.removeIf([id](const Closing& closing) { return closing.area.id == id; });
    });
    m_list.close(index);
    if (TerminalScreen* screen = m_host->takeArea(area.id))
        screen->hide();
    disconnect(workspace->model(), nullptr, this, nullptr);
    endSession(workspace);
    placeAreas();
    return true;
}

// The area's session ends by the step the program's end takes too; the area
// is gone from the window meanwhile.
QCoro::Task<void> WorkAreas::endSession(QPointer<Workspace> workspace) {
    co_await ShutdownPath::endSession(workspace ? workspace->model() : nullptr);
    // Later, not now: a key that closed the area may still be on its way
    // through the area's widgets.
    if (workspace)
        workspace->deleteLater();
}

void WorkAreas::select(int index) {
    if (index < 0 || index >= m_list.count())
        return;
    m_list.setCurrent(index);
    placeAreas();
}

void WorkAreas::next() {
    m_list.next();
    placeAreas();
}

void WorkAreas::previous() {
    m_list.previous();
    placeAreas();
}

void WorkAreas::moveCurrent(int delta) {
    const int from = m_list.current();
    const int to = from + delta;
    // Moving stops at both ends, whereas next() and previous() wrap round.
    if (to < 0 || to >= m_list.count())
        return;
    move(from, to);
}

void WorkAreas::move(int from, int to) {
    if (from < 0 || to < 0 || from >= m_list.count() || to >= m_list.count() || from == to)
        return;
    m_list.move(from, to);
    placeAreas();
}

void WorkAreas::cycleSplit() {
    // One command steps through the states: none, left-right, top-bottom, none.
    switch (m_list.split()) {
    case AreaList::Split::None:
        split(AreaList::Split::LeftRight);
        break;
    case AreaList::Split::LeftRight:
        split(AreaList::Split::TopBottom);
        break;
    case AreaList::Split::TopBottom:
        unsplit();
        break;
    }
}

void WorkAreas::split(AreaList::Split orientation) {
    // An existing split keeps its two areas and just changes direction.
    if (m_list.split() != AreaList::Split::None) {
        m_list.setOrientation(orientation);
        placeAreas();
        return;
    }
    if (m_list.count() == 1) {
        // One area splits with a new one, which takes the focus.
        const int first = m_list.currentId();
        if (!newArea())
            return;
        // newArea() has brought the new area to the front, but splitWith() stores the front one
        // first. So the old area comes forward for that call and the new one afterwards: ids 0 and
        // 1 give the pair {0, 1} with 1 in front.
        const int second = m_list.currentId();
        m_list.setCurrent(m_list.indexOf(first));
        m_list.splitWith(orientation, second);
        m_list.setCurrent(m_list.indexOf(second));
    } else {
        // The partner is the right neighbour, wrapping at the end: at index 2 of 3, (2 + 1) % 3
        // gives 0.
        const int partner = m_list.at((m_list.current() + 1) % m_list.count()).id;
        m_list.splitWith(orientation, partner);
    }
    placeAreas();
}

void WorkAreas::unsplit() {
    m_list.unsplit();
    placeAreas();
}

void WorkAreas::rename(int index, const QString& name) {
    m_list.rename(index, name);
    refresh();
}

void WorkAreas::setColour(int index, int colour) {
    m_list.setColour(index, colour);
    m_host->showAreas(m_list);
    refresh();
}

bool WorkAreas::eventFilter(QObject* watched, QEvent* event) {
    // A press anywhere in an area brings it to the front before the press
    // itself is handled, so a click into a terminal types there.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const int id = m_host->areaAt(static_cast<QWidget*>(watched));
        if (id >= 0 && id != m_list.currentId())
            select(m_list.indexOf(id));
    }
    return QObject::eventFilter(watched, event);
}
