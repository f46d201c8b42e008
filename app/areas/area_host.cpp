/*
 * Stacks the app bar, the toolbar, the tab bar and a splitter of panes, and points the shared bars
 * at the screen in front. addArea puts a screen into a hidden pane; showAreas then decides from
 * the area list which panes are visible, how a pair is arranged and who is in front; takeArea
 * hands a screen back. m_shownPair holds the two ids of the current split, or -1 twice, and the
 * size methods depend on it.
 */
#include "areas/area_host.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "areas/area_bar.h"
#include "areas/area_palette.h"
#include "areas/area_pane.h"
#include "areas/front_key_map.h"
#include "screens/terminal/parts/screen_bars.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "style/theme.h"

// The parts are made inside the host: with the app's style sheet, every
// widget moved into another parent is styled again, with all it holds.
AreaHost::AreaHost(AreaKeyMap* keys, QWidget* parent)
    : QWidget(parent), m_barsBox(new QWidget(this)), m_front(new FrontKeyMap(m_barsBox, this)),
      m_bars(new ScreenBars(m_front->keys(), this)), m_bar(new AreaBar(keys, this)),
      m_splitter(new QSplitter(this)) {
    // m_front is built from m_barsBox and m_bars from m_front->keys(), so the members must stay
    // declared in that order.
    setObjectName(QStringLiteral("areaHost"));
    m_barsBox->setObjectName(QStringLiteral("screenBars"));
    auto* bars = new QVBoxLayout(m_barsBox);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bars->addWidget(m_bars->buildAppBar(m_barsBox));
    bars->addWidget(m_bars->buildToolbar(m_barsBox));

    m_bar->hide(); // until there are two areas
    m_splitter->setObjectName(QStringLiteral("areaSplit"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(4);
    connect(m_splitter, &QSplitter::splitterMoved, this, &AreaHost::splitMoved);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_barsBox);
    column->addWidget(m_bar);
    column->addWidget(m_splitter, 1);
}

AreaHost::~AreaHost() {
    // The bars read the model in front; they go before any screen or model can.
    setFront(nullptr);
}

void AreaHost::addArea(int id, TerminalScreen* screen) {
    // In the splitter before the screen goes in: the screen moves once.
    auto* pane = new AreaPane(id, screen, m_splitter);
    pane->hide();
    m_splitter->addWidget(pane);
    m_panes.insert(id, pane);
}

// The caller gets a screen without a parent, or null for an unknown id. The order counts: the bars
// let go of the screen's model, the screen leaves the widget tree, and then the pane is deleted,
// which would take a child screen with it.
TerminalScreen* AreaHost::takeArea(int id) {
    AreaPane* pane = m_panes.take(id);
    if (!pane)
        return nullptr;
    TerminalScreen* screen = pane->releaseScreen();
    if (screen) {
        if (screen == m_frontScreen)
            setFront(nullptr);
        screen->setParent(nullptr);
    }
    delete pane;
    // Forgetting the pair makes a later split with this id start with equal halves.
    if (m_shownPair.first == id || m_shownPair.second == id)
        m_shownPair = {-1, -1};
    return screen;
}

void AreaHost::showAreas(const AreaList& areas) {
    const int front = areas.currentId();
    const auto pair = areas.pair();
    if (pair) {
        m_splitter->setOrientation(areas.split() == AreaList::Split::TopBottom ? Qt::Vertical
                                                                               : Qt::Horizontal);
        AreaPane* first = m_panes.value(pair->first);
        AreaPane* second = m_panes.value(pair->second);
        if (first && second) {
            // insertWidget moves a pane that is already in the splitter, so the pair sits at 0 and
            // 1, where the size code expects it.
            m_splitter->insertWidget(0, first);
            m_splitter->insertWidget(1, second);
        }
    }
    for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it) {
        const int id = it.key();
        AreaPane* pane = it.value();
        const bool shown = areas.isShown(id);
        const int index = areas.indexOf(id);
        const QColor accent = index >= 0 && AreaPalette::colour(areas.at(index).colour).isValid()
                                  ? AreaPalette::colour(areas.at(index).colour)
                                  : Theme::color(Theme::primary);
        pane->setMarks(pair.has_value(), id == front, accent);
        pane->setVisible(shown);
    }
    // The ids are compared in order, so going from (1, 2) to (2, 1) counts as new, while a change
    // of direction alone does not reset the sizes. With a room of 800 and four panes, the sizes
    // asked for are 400, 400, 0, 0.
    if (pair && *pair != m_shownPair) {
        // A new pair starts with half the room each.
        const int room = m_splitter->orientation() == Qt::Horizontal ? m_splitter->width()
                                                                     : m_splitter->height();
        QList<int> sizes(m_splitter->count(), 0);
        sizes[0] = sizes[1] = qMax(1, room / 2);
        m_splitter->setSizes(sizes);
    }
    m_shownPair = pair ? *pair : std::pair<int, int>{-1, -1};
    m_bar->setVisible(areas.count() > 1);
    const AreaPane* pane = m_panes.value(front);
    setFront(pane ? pane->screen() : nullptr);
}

void AreaHost::setFront(TerminalScreen* screen) {
    m_frontScreen = screen;
    TerminalScreenState* state = screen ? screen->state() : nullptr;
    m_front->setTarget(state ? state->keyMap() : nullptr);
    m_bars->setModel(state ? state->terminalProvider() : nullptr);
}

// Climbs the parents from the widget. A pane counts if it is registered here under its id;
// reaching the host itself, as from a widget in the bars, gives -1, and so does null.
int AreaHost::areaAt(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* pane = qobject_cast<const AreaPane*>(w))
            return m_panes.value(pane->areaId()) == pane ? pane->areaId() : -1;
        if (w == this)
            return -1;
    }
    return -1;
}

QList<int> AreaHost::splitSizes() const {
    if (m_shownPair.first < 0)
        return {};
    const QList<int> all = m_splitter->sizes();
    return all.size() >= 2 ? QList<int>{all[0], all[1]} : QList<int>{};
}

// Call it after showAreas: it needs a shown pair, and the equal halves of a new pair would replace
// sizes set earlier.
void AreaHost::setSplitSizes(const QList<int>& sizes) {
    if (sizes.size() != 2 || m_shownPair.first < 0 || sizes[0] <= 0 || sizes[1] <= 0)
        return;
    QList<int> all(m_splitter->count(), 0);
    all[0] = sizes[0];
    all[1] = sizes[1];
    m_splitter->setSizes(all);
}
