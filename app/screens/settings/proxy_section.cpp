/*
 * Lets the user choose a proxy mode and type the manual proxy's details. Values come in through
 * showSettings() and go out through edited(), which carries a full snapshot that settings() reads
 * back from the controls. The signals listened to fire on user input and not on setText() or
 * setCurrentIndex(), so showing values does not report them as edits. The controls themselves are
 * the state; no separate copy is kept.
 */
#include "screens/settings/proxy_section.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/settings/settings_styles.h"

ProxySection::ProxySection(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* heading = new QLabel(tr("网络代理"));
    heading->setStyleSheet(SettingsStyles::sectionHeading());
    layout->addWidget(heading);

    auto* modeTitle = new QLabel(tr("代理方式"));
    modeTitle->setStyleSheet(SettingsStyles::fieldLabel());
    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("proxyMode"));
    m_mode->setAccessibleName(modeTitle->text());
    modeTitle->setBuddy(m_mode);
    using Mode = ProxySettings::Mode;
    // The mode's name is kept as item data, so findData() and parseMode() work on it and do not
    // depend on the translated label.
    m_mode->addItem(tr("使用系统代理设置"), ProxySettings::modeName(Mode::System));
    m_mode->addItem(tr("不使用代理"), ProxySettings::modeName(Mode::None));
    m_mode->addItem(tr("手动设置代理"), ProxySettings::modeName(Mode::Manual));
    layout->addWidget(modeTitle);
    layout->addWidget(m_mode);

    m_host = addField(tr("代理服务器"), QStringLiteral("proxy.example.com"),
                      QStringLiteral("proxyHost"));
    m_port = addField(tr("端口"), QStringLiteral("8080"), QStringLiteral("proxyPort"));
    // The validator lets unfinished input through: an emptied field still emits textEdited, and
    // settings() then reports port 0.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_user = addField(tr("用户名（可选）"), QString(), QStringLiteral("proxyUser"));
    m_password = addField(tr("密码（可选）"), QString(), QStringLiteral("proxyPassword"));
    // Every character as "•", and kept out of copy and drag, as the API key is.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));

    const auto report = [this] { emit edited(settings()); };
    // The fields are switched before the report, so a listener that reacts to edited() finds them
    // matching the new mode.
    connect(m_mode, &QComboBox::activated, this, [this, report] {
        enableManualFields();
        report();
    });
    for (QLineEdit* edit : {m_host, m_port, m_user, m_password})
        connect(edit, &QLineEdit::textEdited, this, report);
    // The first item added became the current one, so the mode is System here and the manual
    // fields start disabled.
    enableManualFields();
}

// Adds to the layout already installed on this widget, which also makes the widget the parent of
// both controls. The constructor must therefore create its layout before the first call.
QLineEdit* ProxySection::addField(const QString& label, const QString& hint,
                                  const QString& objectName) {
    auto* title = new QLabel(label);
    title->setStyleSheet(SettingsStyles::fieldLabel());
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    title->setBuddy(edit);
    layout()->addWidget(title);
    layout()->addWidget(edit);
    return edit;
}

void ProxySection::showSettings(const ProxySettings& settings) {
    const int index = m_mode->findData(ProxySettings::modeName(settings.mode));
    if (m_mode->currentIndex() != index)
        m_mode->setCurrentIndex(index);
    const auto showText = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    showText(m_host, settings.host);
    // A port being typed (or none yet) reads as 0; the field keeps what was typed.
    if (m_port->text().toInt() != settings.port)
        showText(m_port, settings.port > 0 ? QString::number(settings.port) : QString());
    showText(m_user, settings.user);
    showText(m_password, settings.password);
    // setCurrentIndex() does not emit activated, so the fields have to be switched here as well.
    enableManualFields();
}

ProxySettings ProxySection::settings() const {
    ProxySettings settings;
    // With no usable mode in the item data, the result falls back to System.
    settings.mode = ProxySettings::parseMode(m_mode->currentData().toString())
                        .value_or(ProxySettings::Mode::System);
    settings.host = m_host->text();
    settings.port = m_port->text().toInt();
    settings.user = m_user->text();
    settings.password = m_password->text();
    return settings;
}

// The manual fields are kept (and stored) in the other modes, only not used.
void ProxySection::enableManualFields() {
    const bool manual =
        m_mode->currentData().toString() == ProxySettings::modeName(ProxySettings::Mode::Manual);
    for (QLineEdit* edit : {m_host, m_port, m_user, m_password})
        edit->setEnabled(manual);
}
