/*
 * Draws the row of area tabs from a list it is handed and reports clicks, drags, renames and
 * colour choices as signals, changing no area itself. setTabs and setTab compare the new data with
 * m_shown, the data last shown, and redo the tabs that differ; m_updating keeps tab moves made
 * meanwhile from being reported. Renaming and the menu remember an area id rather than a tab index
 * and look the index up in m_shown when they need it, since tabs can move or vanish in between.
 */
#include "areas/area_bar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include "actions/area_key_map.h"
#include "areas/area_palette.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr int kMarkSize = 10;
constexpr int kButtonIcon = 16;
constexpr QRgb kBackground = 0xFF2D2D2D;

// Text and icon are read once, but the enabled state is followed through enabledChanged; the
// setEnabled call covers the state before that connection. The button has no parent yet: the
// layout it is added to gives it one.
QToolButton* commandButton(AreaKeyMap* keys, AreaKeyMap::Command command) {
    QAction* action = keys->action(command);
    auto* button = new QToolButton;
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(action->property("iconName").toString(),
                                Theme::color(Theme::primary), kButtonIcon));
    button->setIconSize({kButtonIcon, kButtonIcon});
    button->setToolTip(keys->toolTip(command));
    button->setAccessibleName(action->text());
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
    return button;
}

// The right-hand mark of a tab whose area has output not yet looked at.
QLabel* unseenDot() {
    auto* dot = new QLabel(QStringLiteral("●"));
    dot->setObjectName(QStringLiteral("unseenOutput"));
    QPalette palette = dot->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0xEB, 0x3B));
    dot->setPalette(palette);
    dot->setAccessibleName(AreaBar::tr("有新输出"));
    return dot;
}

} // namespace

AreaBar::AreaBar(AreaKeyMap* keys, QWidget* parent)
    : QWidget(parent), m_keys(keys), m_tabs(new QTabBar(this)) {
    setObjectName(QStringLiteral("areaBar"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    setPalette(palette);

    m_tabs->setObjectName(QStringLiteral("areaTabs"));
    m_tabs->setAccessibleName(tr("工作区域"));
    m_tabs->setMovable(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setIconSize({kMarkSize, kMarkSize});
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    // tabBarClicked comes from a mouse press, so setCurrentIndex in setTabs is not echoed as
    // activated. A press beside the tabs gives index -1.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // A double-click also presses the tab it opened the name field on:
        // that press must leave the keys in the field.
        if (m_updating || index < 0 || (m_editor && index == indexOfArea(m_editingArea)))
            return;
        emit activated(index);
    });
    // QTabBar has already moved the tab when this arrives, while m_shown keeps the old order until
    // setTabs is given the new list.
    connect(m_tabs, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (!m_updating)
            emit moved(from, to);
    });
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            startRename(index);
    });
    connect(m_tabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int index = m_tabs->tabAt(at);
        if (index >= 0)
            showMenu(index, m_tabs->mapToGlobal(at));
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    row->addWidget(m_tabs, 1);
    using C = AreaKeyMap::Command;
    for (C command : {C::NewArea, C::SplitArea, C::CloseArea})
        row->addWidget(commandButton(keys, command));
}

void AreaBar::setTabs(const QList<Tab>& tabs, int current) {
    // Only what changed is set.
    if (tabs == m_shown && m_tabs->currentIndex() == current)
        return;
    m_updating = true;
    // Tabs are added and removed at the end and the rest rewritten by position. If A of A, B, C
    // closes, the third tab goes, tab 0 becomes B and tab 1 becomes C.
    while (m_tabs->count() > tabs.size())
        m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < tabs.size())
        m_tabs->addTab(QString());
    for (int i = 0; i < tabs.size(); ++i) {
        if (i >= m_shown.size() || m_shown[i] != tabs[i])
            showTab(i, tabs[i]);
    }
    m_tabs->setCurrentIndex(current);
    m_shown = tabs;
    m_updating = false;
    // Runs after m_shown is replaced, since the area's new index is looked up there, and after
    // m_updating is cleared, since it may emit renameCancelled.
    placeNameField();
}

void AreaBar::setTab(int index, const Tab& tab) {
    if (index < 0 || index >= m_shown.size() || m_shown[index] == tab)
        return;
    m_updating = true;
    showTab(index, tab);
    m_shown[index] = tab;
    m_updating = false;
    // A new text can change the tab widths, so an open name field has to be placed again.
    placeNameField();
}

void AreaBar::showTab(int i, const Tab& tab) {
    if (m_tabs->tabText(i) != tab.text)
        m_tabs->setTabText(i, tab.text);
    m_tabs->setTabToolTip(i, tab.toolTip);
    m_tabs->setAccessibleTabName(i, tab.accessibleName);
    m_tabs->setTabTextColor(i, tab.accent.isValid() ? tab.accent : Theme::color(Theme::primary));
    m_tabs->setTabIcon(
        i, Icons::icon(QStringLiteral("fiber_manual_record"), tab.stateColour, kMarkSize));
    QWidget* mark = m_tabs->tabButton(i, QTabBar::RightSide);
    if (tab.unseenOutput && !mark) {
        m_tabs->setTabButton(i, QTabBar::RightSide, unseenDot());
    } else if (!tab.unseenOutput && mark) {
        // setTabButton hides the old widget but does not delete it, so the label is deleted
        // separately.
        m_tabs->setTabButton(i, QTabBar::RightSide, nullptr);
        mark->deleteLater();
    }
}

int AreaBar::indexOfArea(int areaId) const {
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_shown[i].areaId == areaId)
            return i;
    }
    return -1;
}

void AreaBar::startRename(int index) {
    if (index < 0 || index >= m_tabs->count() || index >= m_shown.size())
        return;
    // A field still open is dropped first, with renameCancelled, so there is one editor at a time.
    finishRename(false);
    m_editingArea = m_shown[index].areaId;
    m_editor = new QLineEdit(m_tabs);
    m_editor->setObjectName(QStringLiteral("areaNameField"));
    m_editor->setAccessibleName(tr("区域名称"));
    m_editor->setText(m_shown.value(index).name);
    m_editor->selectAll();
    m_editor->setGeometry(m_tabs->tabRect(index));
    m_editor->installEventFilter(this);
    // Return emits both signals, and losing the focus emits editingFinished alone; whichever comes
    // first ends the rename and keeps the text.
    connect(m_editor, &QLineEdit::returnPressed, this, [this] { finishRename(true); });
    connect(m_editor, &QLineEdit::editingFinished, this, [this] { finishRename(true); });
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void AreaBar::finishRename(bool keep) {
    if (!m_editor)
        return;
    // m_editor is cleared before hide(), because hiding a focused field can emit editingFinished
    // and call this method again; that call then returns at the top. deleteLater leaves the editor
    // alive long enough for its text to be read below.
    QLineEdit* editor = m_editor;
    m_editor = nullptr;
    const int areaId = std::exchange(m_editingArea, -1);
    editor->hide();
    editor->deleteLater();
    if (keep)
        emit renamed(areaId, editor->text());
    else
        emit renameCancelled();
}

// If area 7 is being renamed on tab 0 and moves to tab 2, the field goes along; if the area is no
// longer in m_shown, the rename is cancelled.
void AreaBar::placeNameField() {
    if (!m_editor)
        return;
    const int index = indexOfArea(m_editingArea);
    if (index < 0) {
        finishRename(false);
        return;
    }
    m_editor->setGeometry(m_tabs->tabRect(index));
}

// QLineEdit has no signal for a cancelled edit, so Escape is caught here; returning true stops the
// key from going further.
bool AreaBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        finishRename(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AreaBar::showMenu(int index, const QPoint& globalPos) {
    // The commands act on the area in front, so the tab comes to the front first.
    emit activated(index);
    // The menu's items act on its area wherever that area's tab is when one is chosen.
    const int areaId = m_shown.value(index).areaId;
    // popup() returns at once and the menu outlives this call, so the handlers capture the area id
    // by value. Closing the menu deletes it together with its items, which are its children.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("areaMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    using C = AreaKeyMap::Command;
    for (C command : {C::NewArea, C::CloseArea})
        menu->addAction(m_keys->menuItem(command, menu));
    menu->addSeparator();
    QAction* rename = menu->addAction(m_keys->action(C::RenameArea)->text());
    rename->setObjectName(QStringLiteral("renameAreaItem"));
    connect(rename, &QAction::triggered, this,
            [this, areaId] { startRename(indexOfArea(areaId)); });
    QMenu* colours = menu->addMenu(tr("颜色"));
    colours->setObjectName(QStringLiteral("areaColourMenu"));
    QAction* none = colours->addAction(tr("无"));
    // Finds the tab at the moment of choosing; if the area has gone, nothing is emitted. -1 stands
    // for no colour, other values index AreaPalette.
    const auto choose = [this, areaId](int colour) {
        if (const int at = indexOfArea(areaId); at >= 0)
            emit colourChosen(at, colour);
    };
    connect(none, &QAction::triggered, this, [choose] { choose(-1); });
    for (int i = 0; i < AreaPalette::count(); ++i) {
        QAction* item = colours->addAction(
            Icons::icon(QStringLiteral("fiber_manual_record"), AreaPalette::colour(i), kButtonIcon),
            AreaPalette::name(i));
        connect(item, &QAction::triggered, this, [choose, i] { choose(i); });
    }
    menu->addSeparator();
    for (C command : {C::SplitLeftRight, C::SplitTopBottom, C::Unsplit})
        menu->addAction(m_keys->menuItem(command, menu));
    menu->addSeparator();
    for (C command : {C::MoveAreaLeft, C::MoveAreaRight})
        menu->addAction(m_keys->menuItem(command, menu));
    menu->popup(globalPos);
}
