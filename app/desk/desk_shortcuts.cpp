/*
 * Applies each edit to the one list in memory, then writes the whole list and signals when the
 * write has ended. Loading is synchronous and replaces the list outright.
 */
#include "desk/desk_shortcuts.h"

#include "async/while_alive.h"
#include "desk/desk_warnings.h"
#include "services/preferences_store.h"

DeskShortcuts::DeskShortcuts(std::shared_ptr<PreferencesStore> prefs, Warn warn, QObject* parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_warn(std::move(warn)) {}

void DeskShortcuts::load() {
    m_list = ShortcutStore(m_prefs).load();
    emit changed();
}

QCoro::Task<void> DeskShortcuts::add(QString label, QString cmd) {
    m_list.append(ShortcutStore::make(label, cmd));
    co_await save();
}

// The index is checked against the list as it is at the call, before anything is changed or
// written; with three shortcuts, 0 to 2 pass.
QCoro::Task<void> DeskShortcuts::update(qsizetype index, QString label, QString cmd) {
    if (index < 0 || index >= m_list.size())
        co_return;
    m_list[index] = ShortcutStore::make(label, cmd);
    co_await save();
}

QCoro::Task<void> DeskShortcuts::remove(qsizetype index) {
    if (index < 0 || index >= m_list.size())
        co_return;
    m_list.removeAt(index);
    co_await save();
}

QCoro::Task<void> DeskShortcuts::reset() {
    m_list = ShortcutStore::defaults();
    co_await save();
}

// The list as it is now; a change made before this write lands is written
// with it, so none is lost.
QCoro::Task<void> DeskShortcuts::save() {
    try {
        QCoro::Task<void> saved = ShortcutStore(m_prefs).save(m_list);
        if (!co_await whileAlive(this, std::move(saved)))
            co_return;
    } catch (const PreferencesStoreError&) {
        // Falls through to the signal: the edit stays in memory for this run, so the areas must
        // show it although it was not stored.
        m_warn(desk_warnings::notSaved());
    }
    emit changed();
}
