#pragma once

#include <QCoroTask>

class PreferencesStore;

// The operator's choice for the session log: whether it is written (off by
// default) and how many days of files are kept. Stored under its own
// preference keys; one choice for the whole program, which every log follows.
struct SessionLogSettings {
    static constexpr int defaultKeepDays = 90;
    static constexpr int minimumKeepDays = 1;
    static constexpr int maximumKeepDays = 3650;

    bool enabled = false;
    int keepDays = defaultKeepDays;

    // "session_log_enabled" ("true" or "false") and "session_log_days"; a
    // missing or unreadable value gives its default.
    static SessionLogSettings load(const PreferencesStore& prefs);
    // Throws PreferencesStoreError when the store did not take a write.
    QCoro::Task<void> save(PreferencesStore& prefs) const;

    // The choice in force; off until something is applied.
    static const SessionLogSettings& applied();
    static void apply(const SessionLogSettings& settings);

    bool operator==(const SessionLogSettings&) const = default;
};
