#include "screens/terminal/parts/screen_bars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <QAction>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/app_bar.h"
#include "screens/terminal/mini_icon_button.h"
#include "screens/terminal/parts/selection_clipboard.h"
#include "screens/terminal/tool_button.h"
#include "screens/terminal/toolbar.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr qsizetype modelChipLength = 16;
constexpr int actionIconSize = 16;

QString chipModelText(const QString& model) {
    if (model.size() <= modelChipLength)
        return model;
    return model.left(modelChipLength) + QStringLiteral("...");
}

QColor withAlpha(QRgb rgb, qreal alpha) {
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(alpha);
    return color;
}

QLabel* textLabel(const QString& text, int pixelSize, QRgb color, bool bold) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

// An app bar button that shows and runs a command of the key map.
QToolButton* actionButton(const QString& objectName, const KeyMap& keys, KeyMap::Command command) {
    QAction* action = keys.action(command);
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(action->property("iconName").toString(),
                                Theme::color(Theme::primary), actionIconSize));
    button->setIconSize({actionIconSize, actionIconSize});
    button->setToolTip(keys.toolTip(command));
    button->setAccessibleName(action->text());
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

ScreenBars::ScreenBars(TerminalProvider* model, KeyMap* keys, SelectionClipboard* selection,
                       QObject* parent)
    : QObject(parent), m_model(model), m_keyMap(keys), m_selection(selection) {
    // The model flips the mode and notifies; the switch then shows the new value.
    connect(keys->action(KeyMap::Command::AiMode), &QAction::triggered, this, [this] {
        if (m_model)
            m_model->toggleAiMode();
    });
}

void ScreenBars::follow(TerminalProvider* sessionModel, QObject* context,
                        std::function<void()> apply) {
    connect(sessionModel, &TerminalProvider::changed, context, apply);
    connect(m_selection, &SelectionClipboard::changed, context, apply);
    apply();
}

QAction* ScreenBars::command(KeyMap::Command id) const {
    return m_keyMap->action(id);
}

QWidget* ScreenBars::buildAppBar() {
    TerminalProvider* sessionModel = m_model;
    return new AppBar(buildAppBarTitle(sessionModel), buildAppBarActions(sessionModel));
}

QWidget* ScreenBars::buildAppBarTitle(TerminalProvider* sessionModel) {
    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("appBarTitle"));

    // First row: name, connection status, model chip.
    auto* name = textLabel(QStringLiteral("SABLO"), 16, Theme::primary, true);
    name->setObjectName(QStringLiteral("appTitle"));
    auto* dot = new AppBar::StatusDot;
    auto* status = textLabel(QString(), 11, 0xFFBDBDBD, false);
    status->setObjectName(QStringLiteral("statusText"));
    auto* chip = new AppBar::ModelChip;
    auto* busy = new AppBar::BusyIndicator;

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(4);
    firstRow->addWidget(name);
    firstRow->addSpacing(8);
    firstRow->addWidget(dot);
    firstRow->addWidget(status);
    firstRow->addSpacing(8);
    firstRow->addWidget(busy);
    firstRow->addSpacing(8);
    firstRow->addWidget(chip);
    firstRow->addStretch(1);

    // Second row: assistant switch and the mini buttons.
    auto* aiSwitch = buildAiModeSwitch(sessionModel);
    auto* connectButton = buildMiniIconButton(true, QStringLiteral("link"), {}, QString());
    connectButton->setObjectName(QStringLiteral("connectButton"));
    auto* clearButton = buildMiniIconButton(
        true, QStringLiteral("clear_all"), [this] { command(KeyMap::Command::Clear)->trigger(); },
        command(KeyMap::Command::Clear)->text());
    clearButton->setObjectName(QStringLiteral("clearButton"));
    auto* copyButton = buildMiniIconButton(false, QStringLiteral("content_copy"), {}, QString());
    copyButton->setObjectName(QStringLiteral("copyButton"));
    auto* pasteButton = buildMiniIconButton(false, QStringLiteral("content_paste"), {}, QString());
    pasteButton->setObjectName(QStringLiteral("pasteButton"));

    auto* secondRow = new QHBoxLayout;
    secondRow->setSpacing(2);
    secondRow->addWidget(aiSwitch);
    secondRow->addSpacing(8);
    secondRow->addWidget(connectButton);
    secondRow->addWidget(clearButton);
    secondRow->addWidget(copyButton);
    secondRow->addWidget(pasteButton);
    secondRow->addStretch(1);

    auto* rows = new QVBoxLayout(title);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addStretch(1);
    rows->addLayout(firstRow);
    rows->addLayout(secondRow);
    rows->addStretch(1);

    follow(sessionModel, title, [=, this] {
        const bool connected = sessionModel->isConnected();
        dot->setConnected(connected);
        status->setText(connected ? tr("已连接") : tr("未连接"));
        QStringList pending;
        for (const auto& command : sessionModel->pendingCommands())
            pending.append(command.command);
        busy->setPending(pending);

        const auto& config = sessionModel->llmConfig();
        if (!config) {
            const QColor orange = Theme::color(Theme::orange);
            chip->configure(QStringLiteral("add_circle_outline"), tr("配置AI"), orange, orange,
                            Qt::transparent,
                            [this] { command(KeyMap::Command::Settings)->trigger(); });
        } else if (sessionModel->aiMode()) {
            chip->configure(QStringLiteral("psychology"), chipModelText(config->model()),
                            Theme::color(Theme::purple), Theme::color(Theme::purple),
                            withAlpha(Theme::purple, 0.2), {});
        } else {
            chip->configure(QStringLiteral("psychology"), chipModelText(config->model()),
                            Theme::color(Theme::grey), withAlpha(Theme::grey, 0.3),
                            withAlpha(Theme::grey, 0.1), {});
        }

        if (connected) {
            connectButton->configure(
                true, QStringLiteral("link_off"), [sessionModel] { sessionModel->disconnect(); },
                tr("断开"), Theme::color(Theme::red));
        } else {
            connectButton->configure(
                true, QStringLiteral("link"),
                [this] { command(KeyMap::Command::Accounts)->trigger(); }, tr("连接"),
                Theme::color(Theme::green));
        }
        copyButton->configure(
            m_selection->hasTerminalSelection(), QStringLiteral("content_copy"),
            [this] { command(KeyMap::Command::Copy)->trigger(); },
            command(KeyMap::Command::Copy)->text());
        pasteButton->configure(
            connected, QStringLiteral("content_paste"),
            [this] { command(KeyMap::Command::Paste)->trigger(); },
            command(KeyMap::Command::Paste)->text());
    });
    return title;
}

MiniIconButton* ScreenBars::buildMiniIconButton(bool enabled, const QString& icon,
                                                std::function<void()> onTap, const QString& tooltip,
                                                std::optional<QColor> iconColor) {
    auto* button = new MiniIconButton;
    button->configure(enabled, icon, std::move(onTap), tooltip, iconColor);
    return button;
}

QWidget* ScreenBars::buildAiModeSwitch(TerminalProvider* sessionModel) {
    // The model flips the mode and notifies; the switch then shows the new value.
    auto* aiSwitch =
        new AppBar::AiModeSwitch([this] { command(KeyMap::Command::AiMode)->trigger(); });
    aiSwitch->setToolTip(m_keyMap->toolTip(KeyMap::Command::AiMode));
    follow(sessionModel, aiSwitch,
           [sessionModel, aiSwitch] { aiSwitch->setOn(sessionModel->aiMode()); });
    return aiSwitch;
}

QWidget* ScreenBars::buildAppBarActions(TerminalProvider*) {
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("appBarActions"));
    auto* layout = new QHBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        actionButton(QStringLiteral("accountButton"), *m_keyMap, KeyMap::Command::Accounts));
    layout->addWidget(
        actionButton(QStringLiteral("settingsButton"), *m_keyMap, KeyMap::Command::Settings));
    return actions;
}

QWidget* ScreenBars::buildToolbar() {
    TerminalProvider* sessionModel = m_model;
    auto* toolbar = new Toolbar;

    auto* prompt = new Toolbar::PromptButton;
    prompt->setObjectName(QStringLiteral("promptButton"));
    connect(prompt, &QAbstractButton::clicked, command(KeyMap::Command::Prompt), &QAction::trigger);
    using C = KeyMap::Command;
    const auto commandButton = [this](C id) {
        QAction* action = m_keyMap->action(id);
        auto* button = new ToolButton(action->property("iconName").toString(), action->text(),
                                      [action] { action->trigger(); });
        button->setToolTip(m_keyMap->toolTip(id));
        return button;
    };
    auto* history = commandButton(C::History);
    history->setObjectName(QStringLiteral("historyButton"));
    auto* shortcuts = commandButton(C::Shortcuts);
    shortcuts->setObjectName(QStringLiteral("shortcutButton"));
    auto* newline = new ToolButton(QStringLiteral("keyboard_return"),
                                   command(KeyMap::Command::NewLine)->text(), {});
    newline->setObjectName(QStringLiteral("newlineButton"));
    const QString sendText = command(KeyMap::Command::Send)->text();
    auto* send = new ToolButton(QStringLiteral("send"), sendText, {}, true);
    send->setObjectName(QStringLiteral("sendButton"));

    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(8, 4, 8, 5);
    layout->setSpacing(4);
    layout->addWidget(prompt);
    layout->addWidget(history);
    layout->addWidget(shortcuts);
    layout->addWidget(newline);
    layout->addStretch(1);
    layout->addWidget(send);

    follow(sessionModel, toolbar, [=, this] {
        const bool connected = sessionModel->isConnected();
        prompt->setEnabled(connected);
        QAction* newlineCommand = command(KeyMap::Command::NewLine);
        newline->setAction(
            connected ? std::function<void()>([newlineCommand] { newlineCommand->trigger(); })
                      : std::function<void()>());
        send->setLabel(sessionModel->aiMode() ? tr("AI发送") : sendText);
        if (!connected) {
            send->setAction({});
            return;
        }
        // The mode is read at the press, so the label and the action cannot disagree.
        send->setAction([action = m_keyMap->action(KeyMap::Command::Send)] { action->trigger(); });
    });
    return toolbar;
}
