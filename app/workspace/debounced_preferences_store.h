#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

#include "services/preferences_store.h"

// The one writer of the settings: a PreferencesStore in front of another that
// keeps each key's last value and hands it on after a short quiet time, or at
// flush() (the program's end), so a burst of changes (zoom steps) is one write
// and none happens on the key or paint path.
class DebouncedPreferencesStore : public QObject, public PreferencesStore {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultQuietTime{250};

    explicit DebouncedPreferencesStore(std::shared_ptr<PreferencesStore> store,
                                       std::chrono::milliseconds quietTime = defaultQuietTime,
                                       QObject* parent = nullptr);
    // Hands on what is still pending.
    ~DebouncedPreferencesStore() override;

    // A value not written yet is read as written.
    std::optional<QString> getString(const QString& key) const override;
    // Completes once the value has been handed to the store with its batch;
    // throws PreferencesStoreError when the store refused it. A later value
    // for the same key in the same batch replaces it.
    QCoro::Task<void> setString(QString key, QString value) override;

    // Hands every pending value to the store now.
    void flush();
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    // The values handed on together, and the writers waiting for them.
    struct Batch {
        bool written = false;
        QHash<QString, QString> failed; // key -> why the store refused it
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct Written;

    QCoro::Task<void> write(std::shared_ptr<Batch> batch, QHash<QString, QString> values);

    std::shared_ptr<PreferencesStore> m_store;
    QHash<QString, QString> m_pending;
    std::shared_ptr<Batch> m_collecting = std::make_shared<Batch>();
    QTimer m_quiet;
};
