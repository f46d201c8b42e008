/*
 * Passes triggers from the proxies to the target's actions, and the state of those actions back
 * through follow. The proxies are connected once and look the target up when triggered; the links
 * to the target are made anew by each setTarget that changes it.
 */
#include "areas/front_key_map.h"

#include <QAction>

namespace {

using C = KeyMap::Command;

} // namespace

FrontKeyMap::FrontKeyMap(QWidget* bars, QObject* parent)
    : QObject(parent), m_proxies(new KeyMap(bars, this)) {
    for (int i = 0; i < KeyMap::commandCount; ++i) {
        const C command = C(i);
        connect(m_proxies->action(command), &QAction::triggered, this, [this, command] {
            if (m_target)
                m_target->action(command)->trigger();
        });
    }
    setTarget(nullptr);
}

void FrontKeyMap::setTarget(KeyMap* target) {
    // Null goes on even if m_target is null already: a QPointer is cleared before destroyed is
    // emitted, and the proxies must still be disabled then.
    if (target && target == m_target)
        return;
    // A link left to the old target's destroyed signal would later clear the new target.
    for (const QMetaObject::Connection& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_target = target;
    for (int i = 0; i < KeyMap::commandCount; ++i) {
        const C command = C(i);
        if (target) {
            m_links.append(connect(target->action(command), &QAction::changed, this,
                                   [this, command] { follow(command); }));
        }
        follow(command);
    }
    if (target) {
        // A screen that goes while in front leaves the proxies disabled, not dangling.
        m_links.append(connect(target, &QObject::destroyed, this, [this] { setTarget(nullptr); }));
    }
    emit targetChanged();
}

void FrontKeyMap::follow(C command) {
    QAction* proxy = m_proxies->action(command);
    const QAction* real = m_target ? m_target->action(command) : nullptr;
    proxy->setEnabled(real && real->isEnabled());
    proxy->setCheckable(real && real->isCheckable());
    proxy->setChecked(real && real->isChecked());
    // F3 moves between find and shortcut 3 with the find bar of the area in front.
    const QList<QKeySequence> keys = real ? real->shortcuts() : QList<QKeySequence>{};
    if (proxy->shortcuts() != keys)
        proxy->setShortcuts(keys);
}
