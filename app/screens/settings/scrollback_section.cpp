/*
 * Shows the session model's line limit in a spin box and passes each change straight back to the
 * model. The stored value is shown before the change handler is connected, so building the row
 * changes nothing.
 */
#include "screens/settings/scrollback_section.h"

#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/terminal_provider.h"
#include "screens/settings/settings_styles.h"
#include "screens/terminal/parts/scrollback_limit.h"

ScrollbackSection::ScrollbackSection(TerminalProvider* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* title = new QLabel(tr("回滚行数"));
    title->setStyleSheet(SettingsStyles::fieldLabel());
    m_lines = new QSpinBox;
    m_lines->setObjectName(QStringLiteral("scrollbackLines"));
    m_lines->setAccessibleName(title->text());
    title->setBuddy(m_lines);
    // Set before the value, because setValue() clamps to the range in force and a new spin box
    // allows just 0 to 99.
    m_lines->setRange(int(ScrollbackLimit::minimumLines), int(ScrollbackLimit::maximumLines));
    m_lines->setSingleStep(1000);
    m_lines->setGroupSeparatorShown(true);
    // A number being typed is applied once it is complete, not digit by digit.
    m_lines->setKeyboardTracking(false);
    m_lines->setValue(int(ScrollbackLimit::defaultLines));
    layout->addWidget(title);
    layout->addWidget(m_lines);

    showStored();
    connect(m_lines, &QSpinBox::valueChanged, this,
            [this](int lines) { ScrollbackLimit::change(m_model, lines); });
}

qsizetype ScrollbackSection::lines() const {
    return m_lines->value();
}

// Without a model the default set in the constructor stays. valueChanged also fires on setValue(),
// hence the blocker; the clamp keeps the limit within the range before it is narrowed to int.
void ScrollbackSection::showStored() {
    if (!m_model)
        return;
    // What the model keeps now: the stored limit once its settings have loaded.
    const QSignalBlocker quiet(m_lines);
    m_lines->setValue(int(std::clamp(m_model->buffer().lineLimit(), ScrollbackLimit::minimumLines,
                                     ScrollbackLimit::maximumLines)));
}
