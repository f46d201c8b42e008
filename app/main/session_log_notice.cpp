/*
 * Shows a red snack bar, worded by text(), in the given window whenever the session log reports a
 * failed write.
 */
#include "main/session_log_notice.h"

#include <QWidget>

#include "screens/common/snack_bar.h"
#include "sessionlog/session_log.h"
#include "style/theme.h"

SessionLogNotice::SessionLogNotice(SessionLog* log, QWidget* window)
    : QObject(window), m_window(window) {
    connect(log, &SessionLog::writeFailed, this, [this](const QString& reason) {
        // Null once the window is destroyed.
        if (m_window)
            SnackBar::show(m_window, text(reason), Theme::color(Theme::red));
    });
}

QString SessionLogNotice::text(const QString& reason) {
    return tr("会话日志无法写入：%1").arg(reason);
}
