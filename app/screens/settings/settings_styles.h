#pragma once

#include <QString>

// The settings page's text styles, shared by the page and its sections.
namespace SettingsStyles {

// A section's heading ("网络代理", "会话日志" …).
inline QString sectionHeading() {
    return QStringLiteral("color: #00FF00; font-size: 16px; font-weight: bold;");
}

// The label above a field.
inline QString fieldLabel() {
    return QStringLiteral("color: #9C27B0; font-size: 12px;");
}

} // namespace SettingsStyles
