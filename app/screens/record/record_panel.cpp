/*
 * Shows the booking record an area's terminal last displayed, with buttons that act on it and a
 * list of recent records. The follower reads the terminal's output and signals changes; refresh()
 * then feeds the tree model, the labels and the buttons from it. Actions that concern the host go
 * through place(), which puts an entry in the terminal and moves the focus there. The widgets are
 * made late by ensureBuilt(), so whatever touches them must run after it, while the models and the
 * follower work from the constructor on.
 */
#include "screens/record/record_panel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "actions/key_map.h"
#include "language/interface_language.h"
#include "providers/terminal_provider.h"
#include "screens/record/itinerary.h"
#include "screens/record/itinerary_print.h"
#include "screens/record/recent_records_model.h"
#include "screens/record/record_follower.h"
#include "screens/record/record_tree_model.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "services/preferences_store.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr int kPanelWidth = 440;
constexpr int kMinuteMs = 60 * 1000;

// The whole combination must match, so Ctrl+Shift+P is not taken. event() and keyPressEvent()
// share this test and have to agree on the key.
bool isPrintKey(const QKeyEvent* event) {
    return event->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_P);
}

QToolButton* actionButton(const QString& name, const QString& icon, const QString& text,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(icon, Theme::color(Theme::onSurface), 16));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

Itinerary::Language itineraryLanguage() {
    return InterfaceLanguage::current() == InterfaceLanguage::Language::English
               ? Itinerary::Language::English
               : Itinerary::Language::Chinese;
}

} // namespace

// The model and keys are used at once and must not be null; the focus may be. The follower and the
// models are made here, not in build(), so that records are followed while the panel has no
// widgets yet.
RecordPanel::RecordPanel(TerminalProvider* model, KeyMap* keys, TerminalFocus* focus,
                         QWidget* parent)
    : QWidget(parent), m_model(model), m_focus(focus), m_keys(keys),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("recordPanel"));
    setAccessibleName(tr("记录面板"));
    m_follower = new RecordFollower(model, this);
    m_tree = new RecordTreeModel(this);
    m_recent = new RecentRecordsModel(this);
    m_print = new ItineraryPrint(model, this, this);
    setMinimumWidth(kPanelWidth * 2 / 3);
    resize(kPanelWidth, height());
    // A choice not stored yet reads as an empty string, which is not "false", so it counts as
    // wanted.
    m_wanted = model->prefs()->getString(visibleKey).value_or(QString()) != u"false";
    // Hidden explicitly, so showing the parent does not bring the panel up with it. This runs the
    // setVisible() below, which also tells the key map.
    hide();

    connect(m_follower, &RecordFollower::recordChanged, this, &RecordPanel::refresh);
    connect(m_follower, &RecordFollower::recentChanged, this,
            [this] { m_recent->setRecent(m_follower->recent()); });
    connect(keys->action(KeyMap::Command::RecordPanel), &QAction::triggered, this,
            &RecordPanel::toggle);
    connect(keys->action(KeyMap::Command::SwitchPane), &QAction::triggered, this,
            &RecordPanel::switchPane);
    // The warning mark of a time limit comes due while the record stands still.
    m_minute = new QTimer(this);
    m_minute->setInterval(kMinuteMs);
    // setRecord() resets the whole tree, so it is rebuilt just when the warning flips and not at
    // every tick.
    connect(m_minute, &QTimer::timeout, this, [this] {
        if (m_tree->record() &&
            m_tree->record()->timeLimitIsNear(m_clock()) != m_tree->hasWarning())
            showTree();
    });
    m_minute->start();
    refresh(false);
}

// build() sets m_treeView, so isBuilt() is true by the time refresh() fills the new labels and
// buttons. It passes false because true would announce the record, and could show the panel,
// merely because a widget was asked for.
void RecordPanel::ensureBuilt() {
    if (isBuilt())
        return;
    build();
    refresh(false);
}

QTreeView* RecordPanel::treeView() {
    ensureBuilt();
    return m_treeView;
}

QListView* RecordPanel::recentView() {
    ensureBuilt();
    return m_recentView;
}

void RecordPanel::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    auto* head = new QHBoxLayout;
    m_locator = new QLabel(this);
    m_locator->setObjectName(QStringLiteral("recordLocator"));
    m_locator->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_locator->font();
    bold.setBold(true);
    m_locator->setFont(bold);
    m_stale = new QLabel(tr("未刷新"), this);
    m_stale->setObjectName(QStringLiteral("recordStale"));
    m_stale->setToolTip(tr("此后的指令可能已改动记录；重新提取可看到最新内容"));
    m_stale->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::color(Theme::orange).name()));
    head->addWidget(m_locator);
    head->addWidget(m_stale);
    head->addStretch(1);
    m_retrieve = actionButton(QStringLiteral("recordRetrieve"), QStringLiteral("refresh"),
                              tr("重新提取"), this);
    m_cancel = actionButton(QStringLiteral("recordCancelElement"), QStringLiteral("cancel"),
                            tr("取消所选项"), this);
    m_copyLocator = actionButton(QStringLiteral("recordCopyLocator"),
                                 QStringLiteral("content_copy"), tr("复制记录编号"), this);
    m_copyItinerary = actionButton(QStringLiteral("recordCopyItinerary"),
                                   QStringLiteral("receipt_long"), tr("复制行程单"), this);
    m_printItinerary =
        actionButton(QStringLiteral("recordPrintItinerary"), QStringLiteral("print"),
                     KeyMap::withKey(tr("打印行程单"), QKeySequence(Qt::CTRL | Qt::Key_P)), this);
    for (QToolButton* button :
         {m_retrieve, m_cancel, m_copyLocator, m_copyItinerary, m_printItinerary})
        head->addWidget(button);
    connect(m_retrieve, &QToolButton::clicked, this, &RecordPanel::retrieveAgain);
    connect(m_cancel, &QToolButton::clicked, this, &RecordPanel::cancelSelectedElement);
    connect(m_copyLocator, &QToolButton::clicked, this, &RecordPanel::copyLocator);
    connect(m_copyItinerary, &QToolButton::clicked, this, &RecordPanel::copyItinerary);
    connect(m_printItinerary, &QToolButton::clicked, this, &RecordPanel::printItinerary);
    column->addLayout(head);

    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("recordTree"));
    m_treeView->setAccessibleName(tr("订座记录"));
    // Set before the connection below: setModel() gives the view a new selection model, and
    // currentChanged has to be taken from that one.
    m_treeView->setModel(m_tree);
    m_treeView->setHeaderHidden(true);
    m_treeView->setUniformRowHeights(true);
    m_treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeView->setFocusPolicy(Qt::StrongFocus);
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setFont(QFont(QStringLiteral("JetBrainsMono"), 10));
    connect(m_treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RecordPanel::updateActions);
    // Each menu item takes its icon, text and enabled state from a button and clicks that button,
    // so the conditions in updateActions() hold for both.
    connect(m_treeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        for (QToolButton* button :
             {m_retrieve, m_cancel, m_copyLocator, m_copyItinerary, m_printItinerary}) {
            QAction* item = menu.addAction(button->icon(), button->toolTip());
            item->setEnabled(button->isEnabled());
            connect(item, &QAction::triggered, button, &QToolButton::click);
        }
        menu.exec(m_treeView->viewport()->mapToGlobal(at));
    });
    column->addWidget(m_treeView, 3);

    auto* recentTitle = new QLabel(tr("最近的记录"), this);
    column->addWidget(recentTitle);
    m_recentView = new QListView(this);
    m_recentView->setObjectName(QStringLiteral("recentRecords"));
    m_recentView->setAccessibleName(tr("最近的记录"));
    m_recentView->setModel(m_recent);
    m_recentView->setFocusPolicy(Qt::StrongFocus);
    m_recentView->setFont(m_treeView->font());
    recentTitle->setBuddy(m_recentView);
    // Enter (and a click where the style activates on one) places the entry;
    // otherwise a click does, so it is never placed twice.
    connect(m_recentView, &QListView::activated, this, [this](const QModelIndex& index) {
        place(QStringLiteral("RT ") + index.data(RecentRecordsModel::LocatorRole).toString());
    });
    connect(m_recentView, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr,
                                m_recentView))
            place(QStringLiteral("RT ") + index.data(RecentRecordsModel::LocatorRole).toString());
    });
    column->addWidget(m_recentView, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("recordStatus"));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::color(Theme::grey).name()));
    column->addWidget(m_status);
    setFocusProxy(m_treeView);
    // Tab goes from the terminal to the record.
    if (QWidget* terminal = m_focus ? m_focus->view() : nullptr)
        QWidget::setTabOrder(terminal, m_treeView);
}

void RecordPanel::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
    showTree();
}

// The width is fixed, so it stays the same before and after the widgets are made.
QSize RecordPanel::sizeHint() const {
    return {kPanelWidth, QWidget::sizeHint().height()};
}

// Passes the follower's record to the tree model and keeps the operator's place. Without widgets
// there is nothing to expand or select, but the model is still filled, which the minute timer
// relies on.
void RecordPanel::showTree() {
    if (!isBuilt()) {
        m_tree->setRecord(m_follower->record(), m_clock());
        return;
    }
    // Read before setRecord(), whose reset invalidates the current index. A group title, a price
    // line or no selection gives 0; indexOfElement(0) could find a price line, so the check for
    // current > 0 drops it. With the cursor on element 3, the element numbered 3 in the new record
    // is chosen, even if it is another one.
    const int current = m_treeView->currentIndex().data(RecordTreeModel::ElementNumberRole).toInt();
    m_tree->setRecord(m_follower->record(), m_clock());
    m_treeView->expandAll();
    // The element the operator was on stays chosen while it is there.
    if (const QModelIndex again = m_tree->indexOfElement(current); current > 0 && again.isValid())
        m_treeView->setCurrentIndex(again);
}

bool RecordPanel::isStaleShown() {
    ensureBuilt();
    // isHidden() reads the label's own state, so the answer holds even while the panel around it
    // is off screen.
    return !m_stale->isHidden();
}

QString RecordPanel::announcement() {
    ensureBuilt();
    return m_status->text();
}

// Runs for each change the follower reports. A new display with a record makes the widgets; a
// stale mark or a priced table alone leaves an unbuilt panel unbuilt and updates just the model.
void RecordPanel::refresh(bool displayed) {
    const std::optional<BookingRecordModel>& record = m_follower->record();
    // A record display is when the panel is wanted: it is read out, and shown.
    if (displayed && record)
        ensureBuilt();
    showTree();
    if (!isBuilt())
        return;
    if (!record)
        m_locator->setText(tr("无记录"));
    else if (record->locator.isEmpty())
        m_locator->setText(tr("新记录"));
    else
        m_locator->setText(QStringLiteral("PNR ") + record->locator);
    m_stale->setVisible(record && m_follower->isStale());
    updateActions();
    if (displayed && record) {
        // An operator who hid the panel keeps it hidden, though the status text is still set.
        if (m_wanted && isHidden())
            show();
        announce(tr("记录已更新"));
    } else if (!record) {
        m_status->clear();
    }
}

void RecordPanel::announce(const QString& text) {
    // A label's new text is read out as its name changes; cleared first so
    // the same words are heard again.
    m_status->clear();
    m_status->setText(text);
    QAccessibleEvent event(m_status, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

// Group titles and price lines carry number 0, and an empty selection reads as 0, so cancelling
// needs a numbered element; the office element is excluded too. Runs again on each refresh of a
// built panel and each move in the tree.
void RecordPanel::updateActions() {
    if (!isBuilt())
        return;
    const std::optional<BookingRecordModel>& record = m_follower->record();
    const QModelIndex current = m_treeView->currentIndex();
    const int number = current.data(RecordTreeModel::ElementNumberRole).toInt();
    const int kind = current.data(RecordTreeModel::ElementKindRole).toInt();
    m_retrieve->setEnabled(record.has_value());
    m_cancel->setEnabled(record && number > 0 && kind != int(RecordElementKind::Office));
    m_copyLocator->setEnabled(record && !record->locator.isEmpty());
    m_copyItinerary->setEnabled(record && !record->segments.isEmpty());
    m_printItinerary->setEnabled(m_copyItinerary->isEnabled());
}

void RecordPanel::place(const QString& entry) {
    if (!m_model)
        return;
    m_model->placeEntry(entry);
    // The operator checks the entry and sends it from the terminal.
    if (m_focus)
        m_focus->ensureFocus();
}

void RecordPanel::retrieveAgain() {
    const std::optional<BookingRecordModel>& record = m_follower->record();
    if (!record)
        return;
    // Without a locator the host shows the record in work.
    place(record->locator.isEmpty() ? QStringLiteral("RT")
                                    : QStringLiteral("RT ") + record->locator);
}

// Can be called without the button, even before the widgets exist, so it builds them and brings
// the button's state up to date, then uses that state as its guard. Element 3 gives "XE 3".
void RecordPanel::cancelSelectedElement() {
    ensureBuilt();
    updateActions();
    if (!m_cancel->isEnabled())
        return;
    const int number = m_treeView->currentIndex().data(RecordTreeModel::ElementNumberRole).toInt();
    place(QStringLiteral("XE %1").arg(number));
}

void RecordPanel::copyLocator() {
    const std::optional<BookingRecordModel>& record = m_follower->record();
    if (record && !record->locator.isEmpty())
        QGuiApplication::clipboard()->setText(record->locator);
}

void RecordPanel::copyItinerary() {
    const std::optional<BookingRecordModel>& record = m_follower->record();
    if (!record || record->segments.isEmpty())
        return;
    // The clipboard takes ownership of the mime data, hence release().
    QGuiApplication::clipboard()->setMimeData(
        Itinerary(*record, itineraryLanguage()).mimeData().release());
}

void RecordPanel::printItinerary() {
    const std::optional<BookingRecordModel>& record = m_follower->record();
    if (!record || record->segments.isEmpty())
        return;
    m_print->print(Itinerary(*record, itineraryLanguage()));
}

// Reverses the visible state, keeps it in m_wanted for later displays and stores it for the next
// start. Opening puts the keys in the tree; hiding gives them back to the terminal, so that focus
// does not stay with a hidden panel.
void RecordPanel::toggle() {
    const bool show = isHidden();
    setVisible(show);
    m_wanted = show;
    storeVisible(show);
    if (show)
        treeView()->setFocus(Qt::ShortcutFocusReason);
    else if (m_focus)
        m_focus->ensureFocus();
}

void RecordPanel::switchPane() {
    if (isHidden())
        return;
    // With no focus widget isAncestorOf() gets null and answers false, so the keys go to the
    // panel.
    if (isAncestorOf(QApplication::focusWidget())) {
        if (m_focus)
            m_focus->ensureFocus();
    } else {
        treeView()->setFocus(Qt::ShortcutFocusReason);
    }
}

void RecordPanel::storeVisible(bool visible) {
    if (!m_model)
        return;
    // The value comes in as a parameter and not a capture: a coroutine copies its parameters into
    // its frame, while captures would go with the lambda object at the end of this statement. The
    // task is not awaited, so a storing error has to be caught inside.
    [](PreferencesStore* prefs, QString value) -> QCoro::Task<void> {
        try {
            co_await prefs->setString(RecordPanel::visibleKey, value);
        } catch (const PreferencesStoreError& error) {
            // Only the next start's choice is lost.
            qWarning("The record panel's visibility was not stored: %s", error.what());
        }
    }(m_model->prefs(), visible ? QStringLiteral("true") : QStringLiteral("false"));
}

// show() and hide() both come through here, so the widgets are made before the first showing and
// the key map hears of each change.
void RecordPanel::setVisible(bool visible) {
    if (visible)
        ensureBuilt();
    QWidget::setVisible(visible);
    if (m_keys)
        m_keys->setRecordPanelShown(!isHidden());
}

bool RecordPanel::event(QEvent* event) {
    // Ctrl+P inside the panel prints the itinerary, not the screen.
    if (event->type() == QEvent::ShortcutOverride && isPrintKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing a shortcut; keyPressEvent() then prints.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void RecordPanel::keyPressEvent(QKeyEvent* event) {
    if (isPrintKey(event)) {
        printItinerary();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
