/*
 * Builds the app bar and the toolbar and keeps them in step with one session model. Builders whose
 * widgets show state register a closure through `follow`, which runs it at once and again at each
 * refresh. Notifications from the model and the copy command pass through `refreshIfChanged`,
 * which compares a snapshot and drops those that alter nothing shown; `setModel` refreshes
 * directly when it gets another model or none. Presses go the other way, chiefly as triggers of
 * key map commands. The key map is held as a plain pointer and must outlive the bars.
 */
#include "screens/terminal/parts/screen_bars.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/app_bar.h"
#include "screens/terminal/mini_icon_button.h"
#include "screens/terminal/parts/answer_seats.h"
#include "screens/terminal/tool_button.h"
#include "screens/terminal/toolbar.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr qsizetype modelChipLength = 16;
constexpr int actionIconSize = 16;

// The limit counts UTF-16 units and leaves out the dots: a name of 16 is shown whole, one of 17
// becomes its first 16 and three dots, 19 in all.
QString chipModelText(const QString& model) {
    if (model.size() <= modelChipLength)
        return model;
    return model.left(modelChipLength) + QStringLiteral("...");
}

// The alpha already in `rgb` is replaced, not multiplied: 0.2 gives a tint one fifth opaque
// whatever the top byte was.
QColor withAlpha(QRgb rgb, qreal alpha) {
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(alpha);
    return color;
}

QLabel* textLabel(const QString& text, int pixelSize, QRgb color, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    // `fromRgba` reads the top byte as alpha: 0xFFBDBDBD is opaque, while the same grey with a
    // zero top byte would be invisible.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

// An app bar button that shows and runs a command of the key map.
QToolButton* actionButton(const QString& objectName, const KeyMap& keys, KeyMap::Command command,
                          QWidget* parent) {
    QAction* action = keys.action(command);
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // Icon, tip and name are read once, when the button is built; no follower updates them later.
    button->setIcon(Icons::icon(action->property("iconName").toString(),
                                Theme::color(Theme::primary), actionIconSize));
    button->setIconSize({actionIconSize, actionIconSize});
    button->setToolTip(keys.toolTip(command));
    button->setAccessibleName(action->text());
    // Reached with Tab, but a click does not take the focus away from where the operator is
    // typing.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

// The app bar's menu: the program's preferences and the two pages the bar
// also has buttons for.
QMenu* buildMenu(const KeyMap& keys, QToolButton* button) {
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("appBarMenu"));
    using C = KeyMap::Command;
    for (C command : {C::Preferences, C::Settings, C::Accounts}) {
        QAction* item = keys.menuItem(command, menu);
        menu->addAction(item);
        // The enabled state is copied at each opening, which is enough because a closed menu is
        // not seen. `keys` is captured by reference and so must outlive the menu.
        QObject::connect(menu, &QMenu::aboutToShow, item, [item, &keys, command] {
            item->setEnabled(keys.action(command)->isEnabled());
        });
    }
    return menu;
}

// The menu is made at the first press: the first frame does not show it.
QToolButton* menuButton(const KeyMap& keys, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("moreButton"));
    button->setAutoRaise(true);
    button->setIcon(
        Icons::icon(QStringLiteral("more_vert"), Theme::color(Theme::primary), actionIconSize));
    button->setIconSize({actionIconSize, actionIconSize});
    button->setToolTip(ScreenBars::tr("更多"));
    button->setAccessibleName(ScreenBars::tr("更多"));
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    // A press opens the menu, so a screen reader's press does too (a tool
    // button's own menu offers only "show menu").
    QObject::connect(button, &QToolButton::clicked, button, [button, &keys] {
        QMenu* menu =
            button->findChild<QMenu*>(QStringLiteral("appBarMenu"), Qt::FindDirectChildrenOnly);
        // The menu is a child of the button and keeps its object name, so the lookup finds it
        // again from the second press on and it is built only once.
        if (!menu)
            menu = buildMenu(keys, button);
        // Puts the menu's top left corner at the button's bottom left; `popup` returns at once,
        // unlike `exec`.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

} // namespace

ScreenBars::ScreenBars(KeyMap* keys, QObject* parent) : QObject(parent), m_keyMap(keys) {
    // The copy button shows whether the area in front has a selection.
    connect(command(KeyMap::Command::Copy), &QAction::changed, this, &ScreenBars::refreshIfChanged);
}

void ScreenBars::setModel(TerminalProvider* model) {
    // Null does not return early even if `m_model` is null already: the QPointer empties itself
    // when the model is destroyed, and the bars must still be redrawn as disconnected.
    if (model && model == m_model)
        return;
    // Drops only this object's link to the former model, so an area no longer in front cannot
    // refresh the bars. On the first call the link is empty and this does nothing.
    disconnect(m_modelLink);
    m_model = model;
    if (model)
        m_modelLink =
            connect(model, &TerminalProvider::changed, this, &ScreenBars::refreshIfChanged);
    // Not `refreshIfChanged`: two areas may have equal snapshots, yet the seats box must be bound
    // to the new model, and seats are not part of the snapshot.
    refresh();
}

TerminalProvider* ScreenBars::model() const {
    return m_model;
}

void ScreenBars::follow(QObject* context, std::function<void()> apply) {
    // Followers whose widget is gone are removed here, at the next registration; until then
    // `refresh` skips them.
    std::erase_if(m_followers, [](const Follower& follower) { return !follower.context; });
    // Runs before it is stored, because the move below leaves `apply` in an unspecified state.
    apply();
    m_followers.push_back({context, std::move(apply)});
}

ScreenBars::Shown ScreenBars::shown() const {
    // The defaults describe the bars without a model: disconnected, nothing pending, no
    // configuration, assistant off. The command states below are read in either case.
    Shown state;
    if (m_model) {
        state.connected = m_model->isConnected();
        for (const auto& pending : m_model->pendingCommands())
            state.pending.append(pending.command);
        if (const std::optional<LlmConfig>& config = m_model->llmConfig()) {
            state.configured = true;
            state.llmModel = config->model();
        }
        state.aiMode = m_model->aiMode();
    }
    const QAction* copy = command(KeyMap::Command::Copy);
    state.copyEnabled = copy->isEnabled();
    state.copyText = copy->text();
    state.pasteText = command(KeyMap::Command::Paste)->text();
    return state;
}

void ScreenBars::refreshIfChanged() {
    // `m_shown` is empty until the first refresh, so the first notification passes. Whatever a
    // follower displays must be part of `Shown` or have a signal of its own, as the seats do;
    // otherwise its changes are dropped here and the widget goes stale.
    if (m_shown && *m_shown == shown())
        return;
    refresh();
}

void ScreenBars::refresh() {
    // Stored before the followers run: a notification raised by one of them is then compared with
    // the new state and stops, where the old state would start another round.
    m_shown = shown();
    // A copy: an update may lead back here.
    const std::vector<Follower> followers = m_followers;
    for (const Follower& follower : followers) {
        // Tested for each one in turn, since an earlier follower may have destroyed this one's
        // widget.
        if (follower.context)
            follower.apply();
    }
}

void ScreenBars::bindSeats(QSpinBox* box) {
    // The box shows and sets the seats of the area in front.
    auto link = std::make_shared<QMetaObject::Connection>();
    // The connection is held through a shared pointer because `refresh` copies the closures: a
    // connection stored by value in a copy would be lost with it, and the next run could not
    // disconnect it.
    follow(box, [this, box, link] {
        AnswerSeats* seats = AnswerSeats::of(m_model);
        // Done before the null check, so the former area stops driving the box even when no area
        // takes its place.
        disconnect(*link);
        box->setEnabled(seats);
        if (!seats)
            return;
        // Blocked so that showing a value does not come back through `valueChanged` as if the
        // operator had entered it.
        const QSignalBlocker quiet(box);
        box->setValue(seats->value());
        *link = connect(seats, &AnswerSeats::changed, box, [box](int value) {
            const QSignalBlocker quiet(box);
            box->setValue(value);
        });
    });
    // Connected once for good; the model is looked up at each edit, so the value goes to the area
    // then in front.
    connect(box, &QSpinBox::valueChanged, this, [this](int value) {
        if (AnswerSeats* seats = AnswerSeats::of(m_model))
            seats->setValue(value);
    });
}

QAction* ScreenBars::command(KeyMap::Command id) const {
    return m_keyMap->action(id);
}

// Each widget is made inside its final parent: with the app's style sheet, a
// widget moved into another parent is styled again, with all it holds.
QWidget* ScreenBars::buildAppBar(QWidget* parent) {
    auto* bar = new AppBar(parent);
    bar->place(buildAppBarTitle(bar), buildAppBarActions(bar));
    return bar;
}

QWidget* ScreenBars::buildAppBarTitle(QWidget* parent) {
    auto* title = new QWidget(parent);
    title->setObjectName(QStringLiteral("appBarTitle"));

    // First row: name, connection status, model chip.
    auto* name = textLabel(QStringLiteral("SABLO"), 16, Theme::primary, true, title);
    name->setObjectName(QStringLiteral("appTitle"));
    auto* dot = new AppBar::StatusDot(title);
    auto* status = textLabel(QString(), 11, 0xFFBDBDBD, false, title);
    status->setObjectName(QStringLiteral("statusText"));
    auto* chip = new AppBar::ModelChip(title);
    auto* busy = new AppBar::BusyIndicator(title);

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
    auto* aiSwitch = buildAiModeSwitch(title);
    // The connect, copy and paste buttons start without an action or a tip; the follower below
    // fills them in before this method returns.
    auto* connectButton = buildMiniIconButton(true, QStringLiteral("link"), {}, QString(), title);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    // Complete as built: its action and tip do not depend on the session, so the follower leaves
    // it alone.
    auto* clearButton = buildMiniIconButton(
        true, QStringLiteral("clear_all"), [this] { command(KeyMap::Command::Clear)->trigger(); },
        command(KeyMap::Command::Clear)->text(), title);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    auto* copyButton =
        buildMiniIconButton(false, QStringLiteral("content_copy"), {}, QString(), title);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    auto* pasteButton =
        buildMiniIconButton(false, QStringLiteral("content_paste"), {}, QString(), title);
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

    // Equal stretches above and below keep the two rows centred in the height of the bar.
    auto* rows = new QVBoxLayout(title);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addStretch(1);
    rows->addLayout(firstRow);
    rows->addLayout(secondRow);
    rows->addStretch(1);

    // The widget pointers are copied into the closure. They are all children of `title`, which is
    // also the context, so the closure is no longer run once they are gone.
    follow(title, [=, this] {
        const TerminalProvider* sessionModel = m_model;
        const bool connected = sessionModel && sessionModel->isConnected();
        dot->setConnected(connected);
        status->setText(connected ? tr("已连接") : tr("未连接"));
        QStringList pending;
        if (sessionModel) {
            for (const auto& command : sessionModel->pendingCommands())
                pending.append(command.command);
        }
        busy->setPending(pending);

        // Stands in for the configuration when there is no model, so that case takes the same
        // branch as a model without one.
        static const std::optional<LlmConfig> none;
        const std::optional<LlmConfig>& config = sessionModel ? sessionModel->llmConfig() : none;
        // A missing model ends up here too, so the later branches may use `sessionModel`
        // unchecked. Only this chip gets an action, which opens the settings.
        if (!config) {
            const QColor orange = Theme::color(Theme::orange);
            chip->configure(QStringLiteral("add_circle_outline"), tr("配置AI"), orange, orange,
                            Qt::transparent,
                            [this] { command(KeyMap::Command::Settings)->trigger(); });
        } else if (sessionModel->aiMode()) {
            // With a configuration the chip only informs: purple while the assistant mode is on,
            // grey while it is off.
            chip->configure(QStringLiteral("psychology"), chipModelText(config->model()),
                            Theme::color(Theme::purple), Theme::color(Theme::purple),
                            withAlpha(Theme::purple, 0.2), {});
        } else {
            chip->configure(QStringLiteral("psychology"), chipModelText(config->model()),
                            Theme::color(Theme::grey), withAlpha(Theme::grey, 0.3),
                            withAlpha(Theme::grey, 0.1), {});
        }

        // Action, icon and tip are swapped together, so a press does what the button shows: end
        // the session, or open the accounts page to start one.
        if (connected) {
            // The model in front at the press, which is the one shown.
            connectButton->configure(
                true, QStringLiteral("link_off"),
                [this] {
                    // Tested again at the press, because the model may have been destroyed since
                    // the last refresh.
                    if (m_model)
                        m_model->disconnect();
                },
                tr("断开"), Theme::color(Theme::red));
        } else {
            connectButton->configure(
                true, QStringLiteral("link"),
                [this] { command(KeyMap::Command::Accounts)->trigger(); }, tr("连接"),
                Theme::color(Theme::green));
        }
        // Copy follows its command's own enabled state, paste the connection, so a disconnected
        // area may still offer copying but not pasting.
        copyButton->configure(
            command(KeyMap::Command::Copy)->isEnabled(), QStringLiteral("content_copy"),
            [this] { command(KeyMap::Command::Copy)->trigger(); },
            command(KeyMap::Command::Copy)->text());
        pasteButton->configure(
            connected, QStringLiteral("content_paste"),
            [this] { command(KeyMap::Command::Paste)->trigger(); },
            command(KeyMap::Command::Paste)->text());
    });
    return title;
}

// Registers no follower: a caller whose button depends on the session must configure it again
// itself.
MiniIconButton* ScreenBars::buildMiniIconButton(bool enabled, const QString& icon,
                                                std::function<void()> onTap, const QString& tooltip,
                                                QWidget* parent, std::optional<QColor> iconColor) {
    auto* button = new MiniIconButton(parent);
    button->configure(enabled, icon, std::move(onTap), tooltip, iconColor);
    return button;
}

QWidget* ScreenBars::buildAiModeSwitch(QWidget* parent) {
    // The model flips the mode and notifies; the switch then shows the new value.
    auto* aiSwitch =
        new AppBar::AiModeSwitch([this] { command(KeyMap::Command::AiMode)->trigger(); }, parent);
    aiSwitch->setToolTip(m_keyMap->toolTip(KeyMap::Command::AiMode));
    // Without a model the switch shows off.
    follow(aiSwitch, [this, aiSwitch] { aiSwitch->setOn(m_model && m_model->aiMode()); });
    return aiSwitch;
}

QWidget* ScreenBars::buildAppBarActions(QWidget* parent) {
    auto* actions = new QWidget(parent);
    actions->setObjectName(QStringLiteral("appBarActions"));
    auto* layout = new QHBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // These three buttons look the same for every session, so none of them needs a follower.
    layout->addWidget(actionButton(QStringLiteral("accountButton"), *m_keyMap,
                                   KeyMap::Command::Accounts, actions));
    layout->addWidget(actionButton(QStringLiteral("settingsButton"), *m_keyMap,
                                   KeyMap::Command::Settings, actions));
    layout->addWidget(menuButton(*m_keyMap, actions));
    return actions;
}

QWidget* ScreenBars::buildToolbar(QWidget* parent) {
    auto* toolbar = new Toolbar(parent);

    auto* prompt = new Toolbar::PromptButton(toolbar);
    prompt->setObjectName(QStringLiteral("promptButton"));
    // Wired once, since the follower below holds it back by disabling the button; the new-line and
    // send buttons are held back by taking their action away instead.
    connect(prompt, &QAbstractButton::clicked, command(KeyMap::Command::Prompt), &QAction::trigger);
    using C = KeyMap::Command;
    // For buttons that keep their action whether or not the session is connected.
    const auto commandButton = [this, toolbar](C id) {
        QAction* action = m_keyMap->action(id);
        auto* button = new ToolButton(
            action->property("iconName").toString(), action->text(),
            [action] { action->trigger(); }, false, toolbar);
        button->setToolTip(m_keyMap->toolTip(id));
        return button;
    };
    auto* history = commandButton(C::History);
    history->setObjectName(QStringLiteral("historyButton"));
    auto* shortcuts = commandButton(C::Shortcuts);
    shortcuts->setObjectName(QStringLiteral("shortcutButton"));
    // Built without an action, like the send button; the follower below supplies it while the
    // session is connected.
    auto* newline = new ToolButton(QStringLiteral("keyboard_return"),
                                   command(KeyMap::Command::NewLine)->text(), {}, false, toolbar);
    newline->setObjectName(QStringLiteral("newlineButton"));
    // Made in the order of the row, which is the order Tab goes.
    auto* seats = new Toolbar::SeatsBox(toolbar);
    // Kept for the follower, which puts this label back when the assistant mode goes off.
    const QString sendText = command(KeyMap::Command::Send)->text();
    auto* send = new ToolButton(QStringLiteral("send"), sendText, {}, true, toolbar);
    send->setObjectName(QStringLiteral("sendButton"));

    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(8, 4, 8, 5);
    layout->setSpacing(4);
    layout->addWidget(prompt);
    layout->addWidget(history);
    layout->addWidget(shortcuts);
    layout->addWidget(newline);
    // Pushes the seats box and the send button to the right end of the row.
    layout->addStretch(1);
    layout->addWidget(seats);
    layout->addSpacing(8);
    layout->addWidget(send);
    // Registers a follower of its own with the spin box as context, separate from the toolbar's
    // below.
    bindSeats(seats->spinBox());

    follow(toolbar, [=, this] {
        const TerminalProvider* sessionModel = m_model;
        const bool connected = sessionModel && sessionModel->isConnected();
        prompt->setEnabled(connected);
        QAction* newlineCommand = command(KeyMap::Command::NewLine);
        // While disconnected the button gets an empty function, so a press has no command to run.
        newline->setAction(
            connected ? std::function<void()>([newlineCommand] { newlineCommand->trigger(); })
                      : std::function<void()>());
        // Set before the early return, so the label shows the mode of a disconnected session as
        // well.
        send->setLabel(sessionModel && sessionModel->aiMode() ? tr("AI发送") : sendText);
        if (!connected) {
            send->setAction({});
            return;
        }
        // The mode is read at the press, so the label and the action cannot disagree.
        send->setAction([action = m_keyMap->action(KeyMap::Command::Send)] { action->trigger(); });
    });
    return toolbar;
}
