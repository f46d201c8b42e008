/*
 * Keeps preferences in a map and counts the writes that succeed.
 */
#include "services/in_memory_preferences_store.h"

std::optional<QString> InMemoryPreferencesStore::getString(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> InMemoryPreferencesStore::setString(QString key, QString value) {
    // Thrown inside a coroutine, so the caller sees it on awaiting the task.
    if (m_failWrites)
        throw PreferencesStoreError("writes are switched off");
    m_values.insert(key, value);
    ++m_writeCount;
    co_return;
}
