#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "actions/key_map.h"

class QWidget;

// The window's one set of main-screen commands for the bars above the areas:
// each is a proxy of the same command of the key map of the area in front. It
// triggers that one and shows its enabled and checked state and its keys, so
// a button or a key in the bars always acts on the area in front.
class FrontKeyMap : public QObject {
    Q_OBJECT

public:
    // The proxies' keys work while the focus is inside `bars`.
    explicit FrontKeyMap(QWidget* bars, QObject* parent = nullptr);

    // The proxies, one per command, with the texts, icons and tooltips of the key map.
    KeyMap* keys() const { return m_proxies; }
    QAction* action(KeyMap::Command command) const { return m_proxies->action(command); }

    // Retargets every proxy to `target` (the key map of the area in front);
    // none disables them all.
    void setTarget(KeyMap* target);
    KeyMap* target() const { return m_target; }

signals:
    // The proxies act on another key map now.
    void targetChanged();

private:
    void follow(KeyMap::Command command);

    KeyMap* m_proxies;
    QPointer<KeyMap> m_target;
    QList<QMetaObject::Connection> m_links; // to the target's actions
};
