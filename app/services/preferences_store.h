#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// Raised when the preferences store could not take a write.
class PreferencesStoreError : public std::runtime_error {
public:
    explicit PreferencesStoreError(const std::string& what) : std::runtime_error(what) {}
};

// The platform's persistent key-value store for strings.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    // Completes once the store has taken the write; throws PreferencesStoreError
    // on a failed write.
    virtual QCoro::Task<void> setString(QString key, QString value) = 0;
};
