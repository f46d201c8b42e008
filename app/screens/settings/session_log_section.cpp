/*
 * Builds the controls for session logging and keeps two directions apart: a change made in a
 * control emits edited() with the whole settings value, while showSettings() fills the controls
 * silently. The controls themselves hold the current values, and settings() reads them back on
 * demand. The folder given at construction is used for the button's tooltip and by openFolder().
 */
#include "screens/settings/session_log_section.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "screens/settings/settings_styles.h"

SessionLogSection::SessionLogSection(QString folder, QWidget* parent)
    : QWidget(parent), m_folder(std::move(folder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* heading = new QLabel(tr("会话日志"));
    heading->setStyleSheet(SettingsStyles::sectionHeading());
    layout->addWidget(heading);

    m_enabled = new QCheckBox(tr("记录会话日志"));
    m_enabled->setObjectName(QStringLiteral("sessionLogEnabled"));
    // The platform's indicator is a dark box on the dark page; this one shows.
    m_enabled->setStyleSheet(QStringLiteral(
        "QCheckBox { color: #00FF00; }"
        "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #00FF00;"
        " border-radius: 3px; }"
        "QCheckBox::indicator:checked { background-color: #00FF00; }"));
    m_enabled->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_enabled);

    auto* hint = new QLabel(
        tr("每天一个文件，记录发送的命令（含工作区和账户）、写入屏幕的回答、AI 请求和回答、"
           "连接和断开，每条带本地时间。不记录密码、API Key 和随 AI 请求发送的屏幕内容。"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
    m_enabled->setToolTip(hint->text());
    layout->addWidget(hint);

    auto* daysTitle = new QLabel(tr("保留天数（更早的日志在启动时和每天删除）"));
    daysTitle->setStyleSheet(SettingsStyles::fieldLabel());
    m_days = new QSpinBox;
    m_days->setObjectName(QStringLiteral("sessionLogDays"));
    // The box enforces this range, so a value outside it passed to setValue() is shown as the
    // nearest bound, and settings() then returns that bound.
    m_days->setRange(SessionLogSettings::minimumKeepDays, SessionLogSettings::maximumKeepDays);
    m_days->setValue(SessionLogSettings::defaultKeepDays);
    m_days->setAccessibleName(daysTitle->text());
    daysTitle->setBuddy(m_days);
    layout->addWidget(daysTitle);
    layout->addWidget(m_days);

    auto* open = new QPushButton(tr("打开日志文件夹"));
    open->setObjectName(QStringLiteral("openSessionLogFolder"));
    open->setToolTip(QDir::toNativeSeparators(m_folder));
    open->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: transparent; color: #9C27B0; border: 1px solid #9C27B0;"
        " border-radius: 8px; padding: 8px 14px; }"
        "QPushButton:hover { background-color: rgba(156, 39, 176, 30); }"
        "QPushButton:focus { border: 2px solid #9C27B0; }"));
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, &SessionLogSection::openFolder);
    auto* row = new QHBoxLayout;
    row->addWidget(open);
    row->addStretch(1);
    layout->addLayout(row);

    // One handler serves both controls, so a receiver gets the full pair whichever one changed. It
    // is connected last, after the default number of days is set, so construction emits nothing.
    const auto report = [this] { emit edited(settings()); };
    connect(m_enabled, &QCheckBox::clicked, this, report);
    connect(m_days, &QSpinBox::valueChanged, this, report);
}

void SessionLogSection::showSettings(const SessionLogSettings& settings) {
    // No signal blocker is needed here: the report hangs on clicked, which setChecked() does not
    // emit. Connecting it to toggled instead would turn every shown change into an edit.
    if (m_enabled->isChecked() != settings.enabled)
        m_enabled->setChecked(settings.enabled);
    if (m_days->value() != settings.keepDays) {
        // Shown, not edited: no report.
        const QSignalBlocker quiet(m_days);
        m_days->setValue(settings.keepDays);
    }
}

SessionLogSettings SessionLogSection::settings() const {
    return SessionLogSettings{m_enabled->isChecked(), m_days->value()};
}

bool SessionLogSection::openFolder() {
    // mkpath() also makes missing parent folders and counts an existing folder as success, so
    // repeated clicks do no harm.
    QDir().mkpath(m_folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder));
}
