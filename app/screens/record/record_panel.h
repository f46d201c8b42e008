#pragma once

// The booking record beside an area's screen: the record as the host last
// displayed it (a tree of its elements), its actions (retrieve again, cancel
// an element, copy the locator, the itinerary to copy or print) and the
// records seen lately. Hidden until the first record display, shown or hidden
// with the key map's command, the choice remembered. Entries are placed
// behind the prompt for the operator to send, never sent from here. Its
// widgets are made when it is first shown or asked for: most screens never
// show a record, and the first frame does not need them.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class KeyMap;
class QLabel;
class QListView;
class QToolButton;
class QTreeView;
class QTimer;
class ItineraryPrint;
class RecentRecordsModel;
class RecordFollower;
class RecordTreeModel;
class TerminalFocus;
class TerminalProvider;

class RecordPanel : public QWidget {
    Q_OBJECT

public:
    // "true" or "false": the operator's choice of Ctrl+Shift+R; absent: shown
    // with the first record.
    static inline const QString visibleKey = QStringLiteral("record_panel_visible");

    RecordPanel(TerminalProvider* model, KeyMap* keys, TerminalFocus* focus, QWidget* parent);

    RecordFollower* follower() const { return m_follower; }
    RecordTreeModel* treeModel() const { return m_tree; }
    QTreeView* treeView();
    QListView* recentView();
    // "未刷新" while an entry may have changed the record since its display.
    bool isStaleShown();
    // What a screen reader was told last ("记录已更新").
    QString announcement();
    // The widgets have been made (shown once, or asked for).
    bool isBuilt() const { return m_treeView != nullptr; }
    ItineraryPrint* itineraryPrint() const { return m_print; }

    // The clock the time-limit warning reads; tests set their own.
    void setClock(std::function<QDateTime()> clock);

    // ---- the actions -----------------------------------------------------
    void retrieveAgain();
    // Places "XE n" for the element selected in the tree.
    void cancelSelectedElement();
    void copyLocator();
    void copyItinerary();
    void printItinerary();
    void toggle();
    // F6: the keys go to the panel, or back to the terminal.
    void switchPane();

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Makes the widgets the first time; the state they show is brought up to date.
    void ensureBuilt();
    void build();
    void refresh(bool displayed);
    void showTree();
    void updateActions();
    void place(const QString& entry);
    void storeVisible(bool visible);
    void announce(const QString& text);

    QPointer<TerminalProvider> m_model;
    QPointer<TerminalFocus> m_focus;
    QPointer<KeyMap> m_keys;
    RecordFollower* m_follower = nullptr;
    RecordTreeModel* m_tree = nullptr;
    RecentRecordsModel* m_recent = nullptr;
    ItineraryPrint* m_print = nullptr;
    QTreeView* m_treeView = nullptr;
    QListView* m_recentView = nullptr;
    QLabel* m_locator = nullptr;
    QLabel* m_stale = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_retrieve = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_copyLocator = nullptr;
    QToolButton* m_copyItinerary = nullptr;
    QToolButton* m_printItinerary = nullptr;
    QTimer* m_minute = nullptr;
    std::function<QDateTime()> m_clock;
    bool m_wanted = true; // the operator has not hidden it
};
