#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The platform's persistent key-value store for strings.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    // Completes once the store has taken the write; throws on a failed write.
    virtual QCoro::Task<void> setString(QString key, QString value) = 0;
};
