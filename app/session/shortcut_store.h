#pragma once

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

class PreferencesStore;

// The shortcut list under "orvex_shortcuts", and the seven default shortcuts.
class ShortcutStore {
public:
    // Keys "label" and "cmd"; further stored keys are carried along.
    using Shortcut = QMap<QString, QString>;

    explicit ShortcutStore(std::shared_ptr<PreferencesStore> prefs);

    static Shortcut make(const QString& label, const QString& cmd);
    // Fresh copies, labelled in the interface language of the moment.
    static QList<Shortcut> defaults();

    // The stored list; the defaults when nothing is stored, or when the stored
    // text is not a JSON array of objects holding only strings. Never writes.
    QList<Shortcut> load() const;
    // Throws PreferencesStoreError when the write fails.
    QCoro::Task<void> save(QList<Shortcut> shortcuts) const;

private:
    std::shared_ptr<PreferencesStore> m_prefs;
};
