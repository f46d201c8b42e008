/*
 * Moves the log choice between the preference store and the one copy in force. load and save touch
 * only the store and apply only the copy in memory, so a new choice both takes effect and lasts
 * only when a caller applies and saves it.
 */
#include "sessionlog/session_log_settings.h"

#include <QString>

#include "services/preferences_store.h"

namespace {

const QString kEnabledKey = QStringLiteral("session_log_enabled");
const QString kDaysKey = QStringLiteral("session_log_days");

SessionLogSettings& appliedSettings() {
    static SessionLogSettings settings;
    return settings;
}

} // namespace

SessionLogSettings SessionLogSettings::load(const PreferencesStore& prefs) {
    SessionLogSettings settings;
    // A missing key is an empty optional, which equals no string and so reads as off.
    settings.enabled = prefs.getString(kEnabledKey) == QStringLiteral("true");
    bool isNumber = false;
    const int days = prefs.getString(kDaysKey).value_or(QString()).toInt(&isNumber);
    // Not clamped: 0 or 5000 leaves 90.
    if (isNumber && days >= minimumKeepDays && days <= maximumKeepDays)
        settings.keepDays = days;
    return settings;
}

QCoro::Task<void> SessionLogSettings::save(PreferencesStore& prefs) const {
    // A copy: the record may be a caller's temporary, gone before the store answers.
    const SessionLogSettings settings = *this;
    co_await prefs.setString(kEnabledKey,
                             settings.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    co_await prefs.setString(kDaysKey, QString::number(settings.keepDays));
}

const SessionLogSettings& SessionLogSettings::applied() {
    return appliedSettings();
}

void SessionLogSettings::apply(const SessionLogSettings& settings) {
    appliedSettings() = settings;
}
