// The work areas' place in the store: what restore() brings back and save() keeps.
#include "areas/work_areas.h"

#include "areas/area_host.h"
#include "areas/area_store.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "services/preferences_store.h"
#include "workspace/workspace.h"

namespace {

QCoro::Task<void> store(std::shared_ptr<PreferencesStore> prefs, QString key, QString value) {
    try {
        co_await prefs->setString(key, value);
    } catch (const PreferencesStoreError&) {
        // The layout is a convenience; the models report a store that refuses writes.
    }
}

// Each area takes its own account once the saved ones are loaded; the one in
// front goes last, so the shared selected account is the front area's.
QCoro::Task<void> chooseAccounts(QList<QPointer<TerminalProvider>> models, QStringList accounts) {
    for (qsizetype i = 0; i < models.size(); ++i) {
        if (!models[i])
            continue;
        co_await models[i]->preferencesLoaded();
        TerminalProvider* model = models[i];
        // The front area's choice is written even when it is the stored one:
        // the others may have written theirs meanwhile.
        const bool front = i == models.size() - 1;
        if (!model || accounts[i].isEmpty() ||
            (!front && model->currentAccountName() == accounts[i]))
            continue;
        for (const TerminalProvider::Account& account : model->savedAccounts()) {
            const auto name = account.find("name");
            if (name != account.end() && name->is_string() &&
                QString::fromStdString(name->get<std::string>()) == accounts[i]) {
                model->switchToAccount(accounts[i]);
                break;
            }
        }
    }
}

} // namespace

void WorkAreas::restore() {
    if (!m_store)
        return;
    const std::optional<AreaStore::Layout> layout = AreaStore::read(*m_store);
    if (!layout)
        return;
    m_restoring = true;
    while (m_list.count() < layout->areas.size() && newArea()) {
    }
    for (int i = 0; i < m_list.count(); ++i) {
        m_list.rename(i, layout->areas[i].name);
        m_list.setColour(i, layout->areas[i].colour);
    }
    if (layout->split != AreaList::Split::None) {
        m_list.setCurrent(layout->first);
        m_list.splitWith(layout->split, m_list.at(layout->second).id);
    }
    m_list.setCurrent(layout->current);
    placeAreas();
    if (!layout->sizes.isEmpty())
        m_host->setSplitSizes(layout->sizes);
    m_restoring = false;

    QList<QPointer<TerminalProvider>> models;
    QStringList accounts;
    for (int i = 0; i < m_list.count(); ++i) {
        if (i == m_list.current())
            continue;
        models.append(m_list.at(i).workspace->model());
        accounts.append(layout->areas[i].account);
    }
    models.append(current()->model());
    accounts.append(layout->areas[m_list.current()].account);
    chooseAccounts(models, accounts);
    focusCurrent();
}

void WorkAreas::save() {
    if (!m_store || m_restoring)
        return;
    AreaStore::Layout layout;
    bool plain = m_list.count() == 1;
    for (int i = 0; i < m_list.count(); ++i) {
        const AreaList::Area& area = m_list.at(i);
        layout.areas.append({area.name, area.colour,
                             area.workspace->model()->currentAccountName().value_or(QString())});
        plain = plain && area.name.isEmpty() && area.colour < 0;
    }
    // One plain area is the window as it always was: nothing to keep for it
    // unless areas were kept before.
    if (plain && !m_store->getString(AreaStore::areasKey))
        return;
    layout.current = m_list.current();
    layout.split = m_list.split();
    if (const auto pair = m_list.pair()) {
        layout.first = m_list.indexOf(pair->first);
        layout.second = m_list.indexOf(pair->second);
        layout.sizes = m_host->splitSizes();
    }
    const QList<QString> texts = AreaStore::texts(layout);
    const QList<QString> keys = {AreaStore::areasKey, AreaStore::currentKey, AreaStore::splitKey};
    for (int i = 0; i < keys.size(); ++i) {
        if (m_store->getString(keys[i]) != texts[i])
            store(m_store, keys[i], texts[i]);
    }
}
