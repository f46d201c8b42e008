#include "areas/work_areas.h"

#include <QAction>
#include <QApplication>
#include <QCoroTimer>
#include <QMouseEvent>

#include "actions/area_key_map.h"
#include "areas/area_bar.h"
#include "areas/area_host.h"
#include "areas/area_palette.h"
#include "areas/area_store.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "sessionlog/session_logger.h"
#include "style/theme.h"
#include "workspace/workspace.h"

namespace {

// A connect's answer lands a little before its notification; looked for on a short tick.
constexpr std::chrono::milliseconds kRecheck{50};

} // namespace

WorkAreas::WorkAreas(PageStack* pages, AreaKeyMap* keys, ModelFactory makeModel,
                     std::shared_ptr<PreferencesStore> store, QObject* parent, SessionLog* log)
    : QObject(parent), m_pages(pages), m_keys(keys), m_makeModel(std::move(makeModel)),
      m_store(std::move(store)), m_sessionLog(log) {
    Workspace* first = makeWorkspace();
    m_workspaces.append(first);
    m_pages->addWidget(first->screen());
    m_pages->setCurrentWidget(first->screen());
    follow(first, m_list.currentId());
    wireCommands();
    connect(m_pages, &QStackedWidget::currentChanged, this, &WorkAreas::enableCommands);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Keys go to the area in front only: a screen behind that takes the
        // focus by itself (its first frame) hands it back.
        if (!m_host || !now)
            return;
        const int id = m_host->areaAt(now);
        if (id >= 0 && id != m_list.currentId())
            focusCurrent();
    });
    enableCommands();
}

WorkAreas::~WorkAreas() {
    qApp->removeEventFilter(this);
    // Screens before their models, and both before the pages they lie on.
    qDeleteAll(std::exchange(m_closing, {}));
    qDeleteAll(std::exchange(m_workspaces, {}));
    delete m_host;
}

Workspace* WorkAreas::current() const {
    return m_workspaces.value(m_list.current());
}

TerminalScreen* WorkAreas::currentScreen() const {
    Workspace* workspace = current();
    return workspace ? workspace->screen() : nullptr;
}

QList<TerminalProvider*> WorkAreas::models() const {
    QList<TerminalProvider*> models;
    for (const Workspace* workspace : m_workspaces)
        models.append(workspace->model());
    for (const Workspace* workspace : m_closing)
        models.append(workspace->model());
    return models;
}

Workspace* WorkAreas::makeWorkspace() {
    // What the areas share reaches each through its model's desk.
    return new Workspace(m_makeModel(), m_pages, this);
}

void WorkAreas::follow(Workspace* workspace, int id) {
    TerminalProvider* model = workspace->model();
    if (m_sessionLog) {
        // Entries name the area as its tab does: its name, or its number.
        new SessionLogger(
            model, m_sessionLog,
            [this, id] {
                const int index = m_list.indexOf(id);
                const QString name = index >= 0 ? m_list.at(index).name : QString();
                return name.isEmpty() ? QString::number(index + 1) : name;
            },
            workspace);
    }
    m_seenRevision.insert(id, model->textRevision());
    connect(model, &TerminalProvider::changed, this, [this, model, id] {
        // Output written while the area was out of sight marks its tab.
        if (model->textRevision() != m_seenRevision.value(id)) {
            m_seenRevision.insert(id, model->textRevision());
            if (!m_list.isShown(id))
                m_unseen.insert(id, true);
        }
        refreshTab(id);
    });
}

bool WorkAreas::hasUnseenOutput(int index) const {
    return index >= 0 && index < m_list.count() && m_unseen.value(m_list.at(index).id);
}

// ---- the layout ---------------------------------------------------------------

void WorkAreas::useHost(bool several) {
    const bool onHome = m_pages->currentIndex() == 0;
    if (several && !m_host) {
        m_host = new AreaHost(m_keys);
        AreaBar* bar = m_host->bar();
        connect(bar, &AreaBar::activated, this, &WorkAreas::select);
        connect(bar, &AreaBar::moved, this, &WorkAreas::move);
        connect(bar, &AreaBar::renamed, this, &WorkAreas::rename);
        connect(bar, &AreaBar::colourChosen, this, &WorkAreas::setColour);
        connect(m_host, &AreaHost::splitMoved, this, &WorkAreas::save);
        // Clicks choose the area only while there are several.
        qApp->installEventFilter(this);
        TerminalScreen* home = m_workspaces.first()->screen();
        m_pages->insertWidget(0, m_host);
        m_pages->removeWidget(home);
        for (int i = 0; i < m_workspaces.size(); ++i)
            m_host->addArea(m_list.at(i).id, m_workspaces[i]->screen());
        if (onHome)
            m_pages->setCurrentWidget(m_host);
    } else if (!several && m_host) {
        qApp->removeEventFilter(this);
        TerminalScreen* screen = m_host->takeArea(m_list.currentId());
        m_pages->insertWidget(0, screen);
        m_pages->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
        m_host = nullptr;
        screen->show();
        if (onHome)
            m_pages->setCurrentWidget(screen);
    }
}

void WorkAreas::placeAreas() {
    useHost(m_list.count() > 1);
    for (int i = 0; i < m_list.count(); ++i) {
        const int id = m_list.at(i).id;
        if (m_list.isShown(id)) {
            m_unseen.remove(id);
            m_seenRevision.insert(id, m_workspaces[i]->model()->textRevision());
        }
    }
    if (m_host)
        m_host->showAreas(m_list);
    refresh();
}

void WorkAreas::refresh() {
    refreshTabs();
    enableCommands();
    if (!m_restoring) {
        focusCurrent();
        save();
    }
    emit layoutChanged();
}

void WorkAreas::refreshTabs() {
    if (!m_host)
        return;
    QList<AreaBar::Tab> tabs;
    for (int i = 0; i < m_list.count(); ++i)
        tabs.append(tabOf(i));
    m_host->bar()->setTabs(tabs, m_list.current());
}

// A change of one area's model touches its own tab only.
void WorkAreas::refreshTab(int id) {
    const int index = m_list.indexOf(id);
    if (m_host && index >= 0)
        m_host->bar()->setTab(index, tabOf(index));
}

AreaBar::Tab WorkAreas::tabOf(int index) const {
    const AreaList::Area& area = m_list.at(index);
    const TerminalProvider* model = m_workspaces[index]->model();
    const bool connected = model->isConnected();
    const qsizetype pending = model->pendingCommands().size();
    QString label = area.name;
    if (label.isEmpty() && connected)
        label = model->currentAccountName().value_or(model->username());
    if (label.isEmpty())
        label = tr("未连接");
    AreaBar::Tab tab;
    tab.name = area.name.isEmpty() ? label : area.name;
    tab.text = QStringLiteral("%1 %2").arg(index + 1).arg(label);
    QString state = connected ? tr("已连接") : tr("未连接");
    if (pending > 0) {
        tab.text += QStringLiteral(" (%1)").arg(pending);
        state = tr("%1 条指令等待应答").arg(pending);
    }
    tab.unseenOutput = m_unseen.value(area.id);
    tab.accessibleName = label == state ? tr("区域 %1：%2").arg(index + 1).arg(label)
                                        : tr("区域 %1：%2，%3").arg(index + 1).arg(label, state);
    if (tab.unseenOutput)
        tab.accessibleName += tr("，有新输出");
    tab.toolTip = tab.accessibleName;
    tab.stateColour = Theme::color(pending > 0 ? Theme::orange
                                   : connected ? Theme::green
                                               : Theme::red);
    tab.accent = AreaPalette::colour(area.colour);
    return tab;
}

void WorkAreas::focusCurrent() {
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
    on(C::RenameArea, [this] {
        if (m_host)
            m_host->bar()->startRename(m_list.current());
    });
    for (int i = 0; i < AreaKeyMap::selectKeyCount; ++i)
        on(AreaKeyMap::selectArea(i), [this, i] { select(i); });
}

// While a page lies over the areas (the settings), the area commands wait.
void WorkAreas::enableCommands() {
    using C = AreaKeyMap::Command;
    const bool home = m_pages->currentIndex() == 0;
    const bool several = m_list.count() > 1;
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
    const int id = m_list.add();
    m_workspaces.append(workspace);
    follow(workspace, id);
    if (m_host)
        m_host->addArea(id, workspace->screen());
    placeAreas();
    return true;
}

bool WorkAreas::closeArea(int index) {
    if (m_list.count() <= 1 || index < 0 || index >= m_list.count())
        return false;
    const int id = m_list.at(index).id;
    Workspace* workspace = m_workspaces.takeAt(index);
    m_list.close(index);
    if (m_host) {
        if (TerminalScreen* screen = m_host->takeArea(id))
            screen->hide();
    }
    disconnect(workspace->model(), nullptr, this, nullptr);
    m_seenRevision.remove(id);
    m_unseen.remove(id);
    m_closing.append(workspace);
    endSession(workspace);
    placeAreas();
    return true;
}

// The area's session ends as the disconnect button ends it; the area is gone
// from the window meanwhile.
QCoro::Task<void> WorkAreas::endSession(QPointer<Workspace> workspace) {
    QPointer<WorkAreas> self(this);
    while (workspace && workspace->model()->isConnecting())
        co_await QCoro::sleepFor(kRecheck);
    if (workspace && workspace->model()->sessionId())
        co_await workspace->model()->disconnect();
    // Later, not now: a key that closed the area may still be on its way
    // through the area's widgets.
    if (self && workspace) {
        self->m_closing.removeAll(workspace.data());
        workspace->deleteLater();
    }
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
    if (to < 0 || to >= m_list.count())
        return;
    move(from, to);
}

void WorkAreas::move(int from, int to) {
    if (from < 0 || to < 0 || from >= m_list.count() || to >= m_list.count() || from == to)
        return;
    m_list.move(from, to);
    m_workspaces.move(from, to);
    placeAreas();
}

void WorkAreas::cycleSplit() {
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
        const int second = m_list.currentId();
        m_list.setCurrent(m_list.indexOf(first));
        m_list.splitWith(orientation, second);
        m_list.setCurrent(m_list.indexOf(second));
    } else {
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
    if (m_host)
        m_host->showAreas(m_list);
    refresh();
}

bool WorkAreas::eventFilter(QObject* watched, QEvent* event) {
    // A press anywhere in an area brings it to the front before the press
    // itself is handled, so a click into a terminal types there.
    if (event->type() == QEvent::MouseButtonPress && m_host && watched->isWidgetType()) {
        const int id = m_host->areaAt(static_cast<QWidget*>(watched));
        if (id >= 0 && id != m_list.currentId())
            select(m_list.indexOf(id));
    }
    return QObject::eventFilter(watched, event);
}
