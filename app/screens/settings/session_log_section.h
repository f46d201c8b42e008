#pragma once

#include <QWidget>

#include "sessionlog/session_log_settings.h"

class QCheckBox;
class QSpinBox;

// The settings page's "会话日志" section: whether the session log is written,
// how many days of it are kept, and a button that opens its folder. Shows
// what it is given and reports each edit.
class SessionLogSection : public QWidget {
    Q_OBJECT

public:
    // `folder`: where the log's day files are.
    explicit SessionLogSection(QString folder, QWidget* parent = nullptr);

    // Shows `settings` without reporting it as an edit.
    void showSettings(const SessionLogSettings& settings);
    // What the controls hold now.
    SessionLogSettings settings() const;
    // Opens the log folder in the desktop's file manager (made first, so
    // there is something to open before the first entry); false if it could not.
    bool openFolder();

signals:
    void edited(const SessionLogSettings& settings);

private:
    QString m_folder;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_days = nullptr;
};
