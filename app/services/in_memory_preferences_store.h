#pragma once

#include "services/preferences_store.h"

#include <QMap>

// PreferencesStore in memory, for tests; writes can be made to fail.
class InMemoryPreferencesStore : public PreferencesStore {
public:
    std::optional<QString> getString(const QString& key) const override;
    QCoro::Task<void> setString(QString key, QString value) override;

    void setFailWrites(bool fail) { m_failWrites = fail; }
    int writeCount() const { return m_writeCount; }

private:
    QMap<QString, QString> m_values;
    bool m_failWrites = false;
    int m_writeCount = 0;
};
