#include "services/settings_preferences_store.h"

#include <QStringList>

SettingsPreferencesStore::SettingsPreferencesStore() = default;

SettingsPreferencesStore::SettingsPreferencesStore(QString iniFilePath)
    : m_iniFilePath(std::move(iniFilePath)) {}

// A fresh QSettings per call: they share Qt's per-file cache, and each one
// starts with a clean status, so one failed write does not taint later ones.
std::unique_ptr<QSettings> SettingsPreferencesStore::open() const {
    // The default format is what the entry point registered (one INI file in
    // the configuration folder); without that registration, the native store.
    if (m_iniFilePath.isEmpty())
        return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope,
                                           QStringLiteral("Sablo"), QStringLiteral("Sablo"));
    return std::make_unique<QSettings>(m_iniFilePath, QSettings::IniFormat);
}

std::optional<QString> SettingsPreferencesStore::getString(const QString& key) const {
    const QVariant value = open()->value(key);
    if (!value.isValid())
        return std::nullopt;
    // A hand-edited INI value with unquoted commas comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QCoro::Task<void> SettingsPreferencesStore::setString(QString key, QString value) {
    auto settings = open();
    settings->setValue(key, value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw PreferencesStoreError("the preferences file could not be written: " +
                                    settings->fileName().toStdString());
    co_return;
}
