/*
 * Shows saved commands as chips and makes the whole body anew whenever the model or the sheet's
 * state reports a change. The constructor builds the fixed header once; rebuild() then reads the
 * list and the editing flag and fills the body. A chip's list position ties it to its object name,
 * function key and edit or delete call, so a chip is good only for the list it was built from. In
 * normal mode clicks and function keys hand the command to the callback; in edit mode clicks go to
 * the state object, whose signal leads back to rebuild().
 */
#include "screens/terminal/shortcut_sheet.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "actions/key_map.h"
#include "screens/common/bottom_sheet.h"
#include "screens/common/flow_layout.h"
#include "screens/terminal/shortcut_sheet_state.h"
#include "style/fonts.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr int kChipFontPixels = 12;

// Gives the #AARRGGBB form, which style sheets accept and which keeps the alpha that a plain
// colour name drops.
QString css(QRgb argb) {
    return Theme::color(argb).name(QColor::HexArgb);
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(css(Theme::outline)));
    return line;
}

// The label has no parent yet; the layout the caller adds it to gives it one.
QLabel* iconLabel(const QString& name, QRgb color, int size) {
    auto* label = new QLabel;
    label->setPixmap(Icons::icon(name, Theme::color(color), size).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ShortcutSheet::ShortcutSheet(TerminalProvider* sessionModel, std::function<void(QString)> onSelect,
                             QWidget* parent)
    : QWidget(parent), m_sessionModel(sessionModel), m_onSelect(std::move(onSelect)),
      m_state(new ShortcutSheetState(sessionModel, this)) {
    setObjectName(QStringLiteral("shortcutSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = BottomSheet::makeTitle(tr("快捷指令"));
    header->addWidget(title);
    header->addStretch(1);
    m_editButton = new QPushButton;
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setFlat(true);
    header->addWidget(m_editButton);
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("addButton"));
    add->setIcon(Icons::icon(QStringLiteral("add"), Theme::color(Theme::green), 24));
    add->setIconSize(QSize(24, 24));
    add->setToolTip(tr("新增"));
    add->setAccessibleName(tr("新增"));
    add->setFocusPolicy(Qt::StrongFocus);
    header->addWidget(add);
    layout->addLayout(header);
    layout->addWidget(divider());

    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 8, 0, 0);
    layout->addLayout(m_bodyLayout);
    layout->addStretch(1);

    connect(m_editButton, &QPushButton::clicked, m_state, &ShortcutSheetState::toggleEditing);
    // The lambda drops the checked flag of clicked and passes no index, which means add rather
    // than edit.
    connect(add, &QToolButton::clicked, m_state, [this] { m_state->showAddEditDialog(); });
    connect(m_state, &ShortcutSheetState::changed, this, &ShortcutSheet::rebuild);
    if (m_sessionModel)
        connect(m_sessionModel, &TerminalProvider::changed, this, &ShortcutSheet::rebuild);
    // Comes last because rebuild() uses m_editButton, m_bodyLayout and m_state without checking
    // them.
    rebuild();
}

void ShortcutSheet::rebuild() {
    const bool editing = m_state->isEditing();
    m_editButton->setText(editing ? tr("完成") : tr("编辑"));
    // The model is held by a QPointer, so once it is destroyed the sheet shows the empty notice
    // instead of reading a dead list.
    const QList<TerminalProvider::Shortcut> shortcuts =
        m_sessionModel ? m_sessionModel->shortcuts() : QList<TerminalProvider::Shortcut>{};

    // Rebuilding drops the focused chip; remember which one held the keyboard
    // so it can go to the same place in the new body.
    QString focusName;
    int focusIndex = -1;
    // Must run before the old body is hidden, since hiding takes the focus away. Focus outside the
    // body, such as on the edit button, leaves focusName empty and is not touched.
    if (QWidget* focus = QApplication::focusWidget();
        focus && m_body && m_body->isAncestorOf(focus)) {
        // Keeps the kind without the position: "close:4" gives "close" and index 4. A widget
        // without the property, such as "restoreButton", keeps its whole name and gets index 0.
        focusName = focus->objectName().section(QLatin1Char(':'), 0, 0);
        focusIndex = focus->property("shortcutIndex").toInt();
    }

    if (m_body) {
        // Out of the tree at once, so nothing finds the old chips any more;
        // deleted later since one of them may be sending the signal.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    if (shortcuts.isEmpty()) {
        body->addWidget(buildEmptyNotice());
    } else {
        body->addWidget(buildChips(shortcuts, editing));
        if (editing) {
            auto* restore = new QPushButton(
                Icons::icon(QStringLiteral("restore"), Theme::color(Theme::primary), 18),
                tr("恢复默认"));
            restore->setObjectName(QStringLiteral("restoreButton"));
            restore->setFlat(true);
            connect(restore, &QPushButton::clicked, m_state, &ShortcutSheetState::resetShortcuts);
            body->addWidget(restore, 0, Qt::AlignLeft);
        }
    }
    m_bodyLayout->addWidget(m_body);
    // Shown before the focus is moved, since a hidden widget cannot hold the keyboard focus.
    m_body->show();

    if (focusName.isEmpty())
        return;
    QWidget* target = nullptr;
    if (!shortcuts.isEmpty()) {
        // Keeps the place when the list got shorter: deleting the last of five chips leaves index
        // 4, which is clamped to 3, the new last chip.
        const int index = std::clamp(focusIndex, 0, int(shortcuts.size()) - 1);
        // Delete buttons exist only in edit mode, so in normal mode the focus goes to the chip's
        // text button instead.
        const QString chipName = focusName == QLatin1String("close") && editing
                                     ? QStringLiteral("close:%1").arg(index)
                                     : QStringLiteral("chip:%1").arg(index);
        target = m_body->findChild<QWidget*>(chipName);
    }
    // Reached when the list is empty: "restoreButton" is found again inside the notice, while
    // "chip" and "close" match nothing and leave the focus to the edit button, which outlives each
    // rebuild.
    if (!target)
        target = m_body->findChild<QWidget*>(focusName);
    if (!target)
        target = m_editButton;
    target->setFocus(Qt::OtherFocusReason);
}

QWidget* ShortcutSheet::buildChips(const QList<TerminalProvider::Shortcut>& shortcuts,
                                   bool editing) {
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("chips"));
    auto* flow = new FlowLayout(chips, 8, 8);
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        flow->addWidget(buildChip(shortcuts[i], i, editing));
    return chips;
}

QWidget* ShortcutSheet::buildChip(const TerminalProvider::Shortcut& shortcut, qsizetype index,
                                  bool editing) {
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("shortcutChip"));
    const QString outline = css(editing ? Theme::orange : Theme::primary);
    // The border is tied to the chip's object name because QLabel is a QFrame too; a bare QFrame
    // rule would also frame the key label inside the chip.
    chip->setStyleSheet(QStringLiteral("QFrame#shortcutChip { background-color: %1; border: 1px "
                                       "solid %2; border-radius: 8px; }"
                                       "QPushButton { background: transparent; color: %3; "
                                       "padding: 6px 10px; border-radius: 8px; }"
                                       "QPushButton:focus, QPushButton:hover { background-color: "
                                       "rgba(0, 255, 0, 36); }")
                            .arg(css(Theme::screenBackground), outline, css(Theme::primary)));
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(0, 0, editing ? 4 : 0, 0);
    layout->setSpacing(0);

    auto* text = new QPushButton(ShortcutSheetState::displayText(shortcut));
    // rebuild() finds the chip again by this name and reads the position from the property below,
    // so the two must agree.
    text->setObjectName(QStringLiteral("chip:%1").arg(index));
    text->setProperty("shortcutIndex", int(index));
    text->setFont(Fonts::terminalFont(kChipFontPixels));
    text->setFlat(true);
    text->setCursor(Qt::PointingHandCursor);
    layout->addWidget(text);
    // Only the first shortcutKeyCount positions have a key; later chips get neither the key label
    // nor the tooltip.
    if (index < KeyMap::shortcutKeyCount) {
        // The function key that runs this chip from the terminal.
        const QString keyName = KeyMap::keyText(KeyMap::key(KeyMap::runShortcut(int(index))));
        auto* key = new QLabel(keyName);
        key->setObjectName(QStringLiteral("key:%1").arg(index));
        key->setStyleSheet(QStringLiteral("color: %1; padding-right: 8px;").arg(css(Theme::grey)));
        QFont keyFont = key->font();
        keyFont.setPixelSize(10);
        key->setFont(keyFont);
        layout->addWidget(key);
        text->setToolTip(
            KeyMap::withKey(text->text(), KeyMap::key(KeyMap::runShortcut(int(index)))));
    }

    if (!editing) {
        // Copied into the lambda, because the shortcut is a reference into a list that is gone
        // once rebuild() returns.
        const QString cmd = shortcut.value(QStringLiteral("cmd"));
        connect(text, &QPushButton::clicked, this, [this, cmd] {
            if (m_onSelect)
                m_onSelect(cmd);
        });
        return chip;
    }

    // The index stands for the list at this rebuild; it stays right because a change of the list
    // has to bring new chips with new indexes.
    connect(text, &QPushButton::clicked, m_state,
            [this, index] { m_state->showAddEditDialog(index); });
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("close:%1").arg(index));
    close->setProperty("shortcutIndex", int(index));
    close->setIcon(Icons::icon(QStringLiteral("close"), Theme::color(Theme::red), 16));
    close->setIconSize(QSize(16, 16));
    close->setAccessibleName(tr("删除"));
    close->setFocusPolicy(Qt::StrongFocus);
    close->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; }"));
    connect(close, &QToolButton::clicked, m_state,
            [this, index] { m_state->deleteShortcut(index); });
    layout->addWidget(close);
    return chip;
}

// The sheet lies outside the screen, where the key map's actions do not
// reach; it runs the same keys from the same table.
void ShortcutSheet::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out so that it cannot spoil the comparison. Other modifiers stay,
    // so Shift with a key does not match the plain key.
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    int index = 0;
    // The loop ends at the matching position, or at shortcutKeyCount when no key matches.
    while (index < KeyMap::shortcutKeyCount && KeyMap::key(KeyMap::runShortcut(index)) != pressed)
        ++index;
    // In edit mode a tap edits instead of running, so the keys run nothing either and go to the
    // base class like an unknown key.
    if (index >= KeyMap::shortcutKeyCount || m_state->isEditing()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A shortcut key is used up even when it has no chip: with three shortcuts, the key for index
    // 4 runs nothing and goes no further.
    event->accept();
    const QList<TerminalProvider::Shortcut> shortcuts =
        m_sessionModel ? m_sessionModel->shortcuts() : QList<TerminalProvider::Shortcut>{};
    if (index < shortcuts.size() && m_onSelect)
        m_onSelect(shortcuts[index].value(QStringLiteral("cmd")));
}

QWidget* ShortcutSheet::buildEmptyNotice() {
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("emptyNotice"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(QStringLiteral("flash_off"), Theme::grey, 48));
    auto* text = new QLabel(tr("暂无快捷指令"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(css(Theme::grey)));
    layout->addWidget(text);
    auto* restore = new QPushButton(tr("恢复默认"));
    // Same name as the button in edit mode; a body holds either this notice or the chips, so the
    // name stays unique within it.
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setFlat(true);
    connect(restore, &QPushButton::clicked, m_state, &ShortcutSheetState::resetShortcuts);
    layout->addWidget(restore, 0, Qt::AlignHCenter);
    return notice;
}
