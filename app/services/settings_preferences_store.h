#pragma once

#include "services/preferences_store.h"

#include <QSettings>
#include <memory>

// PreferencesStore on QSettings: the platform store, or an INI file for tests and tools.
class SettingsPreferencesStore : public PreferencesStore {
public:
    // The user's store of organisation "Sablo", application "Sablo", in
    // QSettings' default format.
    SettingsPreferencesStore();
    // An INI file at `iniFilePath`.
    explicit SettingsPreferencesStore(QString iniFilePath);

    std::optional<QString> getString(const QString& key) const override;
    QCoro::Task<void> setString(QString key, QString value) override;

private:
    std::unique_ptr<QSettings> open() const;

    QString m_iniFilePath; // empty: the platform store
};
