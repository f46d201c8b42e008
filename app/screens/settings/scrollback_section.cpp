/*
 * Builds a labelled spin box for the scrollback length and turns its value changes into edited().
 * A value from outside goes through showLines(), which clamps it and silences the box, so it does
 * not come back as an edit.
 */
#include "screens/settings/scrollback_section.h"

#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/settings/settings_styles.h"
#include "screens/terminal/parts/scrollback_limit.h"

ScrollbackSection::ScrollbackSection(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* title = new QLabel(tr("回滚行数"));
    title->setStyleSheet(SettingsStyles::fieldLabel());
    m_lines = new QSpinBox;
    m_lines->setObjectName(QStringLiteral("scrollbackLines"));
    m_lines->setAccessibleName(title->text());
    title->setBuddy(m_lines);
    m_lines->setRange(int(ScrollbackLimit::minimumLines), int(ScrollbackLimit::maximumLines));
    m_lines->setSingleStep(1000);
    m_lines->setGroupSeparatorShown(true);
    m_lines->setValue(int(ScrollbackLimit::defaultLines));
    layout->addWidget(title);
    layout->addWidget(m_lines);

    // Connected after the range and default are set, so building the row reports nothing.
    connect(m_lines, &QSpinBox::valueChanged, this,
            [this](int lines) { emit edited(qsizetype(lines)); });
}

void ScrollbackSection::showLines(qsizetype lines) {
    lines = std::clamp(lines, ScrollbackLimit::minimumLines, ScrollbackLimit::maximumLines);
    if (m_lines->value() == int(lines))
        return;
    // setValue() emits valueChanged for a new value, which would otherwise be passed on as
    // edited().
    const QSignalBlocker quiet(m_lines);
    m_lines->setValue(int(lines));
}

qsizetype ScrollbackSection::lines() const {
    return m_lines->value();
}
