/*
 * Gathers settings by key until a quiet time has passed, then writes them to the store behind it
 * as one batch. Each setString() puts its value in m_pending and sleeps on the batch being
 * collected; flush(), called by the timer or the destructor, detaches values and batch together
 * and passes them to write(). That task writes them one by one, notes refusals by key and then
 * wakes the writers, which throw if their key was refused.
 */
#include "workspace/debounced_preferences_store.h"

#include <utility>

// Resumes its writer once the batch has been handed on. Holds a plain
// pointer (the writer's frame keeps the batch): g++ 12 destroys a co_await
// operand's members twice.
struct DebouncedPreferencesStore::Written {
    Batch* batch;
    bool await_ready() const noexcept { return batch->written; }
    void await_suspend(std::coroutine_handle<> writer) { batch->waiting.push_back(writer); }
    void await_resume() const noexcept {}
};

DebouncedPreferencesStore::DebouncedPreferencesStore(std::shared_ptr<PreferencesStore> store,
                                                     std::chrono::milliseconds quietTime,
                                                     QObject* parent)
    : QObject(parent), m_store(std::move(store)) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietTime);
    connect(&m_quiet, &QTimer::timeout, this, &DebouncedPreferencesStore::flush);
}

DebouncedPreferencesStore::~DebouncedPreferencesStore() {
    flush();
}

std::optional<QString> DebouncedPreferencesStore::getString(const QString& key) const {
    if (const auto it = m_pending.constFind(key); it != m_pending.cend())
        return *it;
    return m_store->getString(key);
}

QCoro::Task<void> DebouncedPreferencesStore::setString(QString key, QString value) {
    m_pending.insert(key, std::move(value));
    // Starting a running timer restarts it: with 250 ms, values set at 0, 100 and 200 ms are
    // handed on at 450 ms.
    m_quiet.start();
    // Taken before suspending, because flush() puts a fresh batch into m_collecting while this
    // writer still waits for the old one.
    const std::shared_ptr<Batch> batch = m_collecting;
    co_await Written{batch.get()};
    // The destructor's flush can leave this writer waiting after the object is gone, so from here
    // on only the coroutine's own batch and key are used.
    if (const auto it = batch->failed.constFind(key); it != batch->failed.cend())
        throw PreferencesStoreError(it->toStdString());
}

void DebouncedPreferencesStore::flush() {
    m_quiet.stop();
    if (m_pending.isEmpty())
        return;
    write(std::exchange(m_collecting, std::make_shared<Batch>()), std::exchange(m_pending, {}));
}

QCoro::Task<void> DebouncedPreferencesStore::write(std::shared_ptr<Batch> batch,
                                                   QHash<QString, QString> values) {
    // Kept alive by this task, so a write started at the end still completes.
    const std::shared_ptr<PreferencesStore> store = m_store;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        try {
            co_await store->setString(it.key(), it.value());
        } catch (const PreferencesStoreError& error) {
            // A refusal is noted for its key alone, and the loop goes on with the remaining
            // values.
            batch->failed.insert(it.key(), QString::fromUtf8(error.what()));
        }
    }
    batch->written = true;
    for (const std::coroutine_handle<> writer : std::exchange(batch->waiting, {}))
        writer.resume();
}
