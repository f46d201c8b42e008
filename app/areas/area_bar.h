#pragma once

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AreaKeyMap;
class QTabBar;

// The row of work-area tabs above the terminals, with buttons for the area
// commands and a menu on each tab. It shows what it is given and reports
// what the operator does; the window carries it out. A rename follows its
// area, wherever its tab goes meanwhile.
class AreaBar : public QWidget {
    Q_OBJECT

public:
    struct Tab {
        int areaId = -1;        // the area the tab shows
        QString name;           // what the name field starts with
        QString text;           // "1 demo (2)"
        QString accessibleName; // the tab's name and state in words
        QString toolTip;
        QColor stateColour; // the mark: connected, not connected, waiting
        QColor accent;      // the area's colour; invalid: the theme's text colour
        bool unseenOutput = false;

        bool operator==(const Tab&) const = default;
    };

    AreaBar(AreaKeyMap* keys, QWidget* parent = nullptr);

    void setTabs(const QList<Tab>& tabs, int current);
    // Tab `index` only, as the other tabs and the current one stay.
    void setTab(int index, const Tab& tab);
    QTabBar* tabBar() const { return m_tabs; }
    // Opens the name field over tab `index`, for the area that tab shows.
    void startRename(int index);
    bool isRenaming() const { return m_editor != nullptr; }
    QLineEdit* nameField() const { return m_editor; }

signals:
    void activated(int index);              // a tab was clicked
    void moved(int from, int to);           // a tab was dragged
    void renamed(int areaId, QString name); // the name field was confirmed
    void renameCancelled();                 // the name field closed without a name
    void colourChosen(int index, int colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTab(int index, const Tab& tab);
    void showMenu(int index, const QPoint& globalPos);
    void finishRename(bool keep);
    // Keeps the name field over its area's tab; closes it when the area is gone.
    void placeNameField();
    int indexOfArea(int areaId) const;

    AreaKeyMap* m_keys;
    QTabBar* m_tabs;
    QList<Tab> m_shown;
    QPointer<QLineEdit> m_editor;
    int m_editingArea = -1;
    bool m_updating = false;
};
