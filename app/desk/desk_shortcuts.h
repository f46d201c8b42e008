#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "session/shortcut_store.h"

class PreferencesStore;

// The saved shortcuts of every work area, held once and written once per change.
class DeskShortcuts : public QObject {
    Q_OBJECT

public:
    using Shortcut = ShortcutStore::Shortcut;
    using Warn = std::function<void(const QString&)>;

    DeskShortcuts(std::shared_ptr<PreferencesStore> prefs, Warn warn, QObject* parent = nullptr);

    const QList<Shortcut>& list() const { return m_list; }

    void load();
    QCoro::Task<void> add(QString label, QString cmd);
    // An index out of range changes nothing.
    QCoro::Task<void> update(qsizetype index, QString label, QString cmd);
    QCoro::Task<void> remove(qsizetype index);
    QCoro::Task<void> reset();

signals:
    void changed();

private:
    // Writes the list as it is now and tells the areas.
    QCoro::Task<void> save();

    std::shared_ptr<PreferencesStore> m_prefs;
    Warn m_warn;
    QList<Shortcut> m_list;
};
