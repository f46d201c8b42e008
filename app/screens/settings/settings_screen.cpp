/*
 * Lays out the language-model settings page and keeps its widgets in step with a
 * SettingsScreenState. Typing, ticking and button clicks call the state; the state emits
 * changed(), and refresh() copies its values back into the widgets. refresh() uses the fields made
 * by buildContent() and the spinner animation, so the constructor creates both before the first
 * call. The stored configuration arrives later through the same changed() path. The back button,
 * Cancel, Escape and the state's closeRequested() all end in closePage().
 */
#include "screens/settings/settings_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "screens/common/flow_layout.h"
#include "screens/common/page_stack.h"
#include "screens/settings/llm_presets.h"
#include "screens/settings/settings_screen_state.h"
#include "screens/settings/settings_styles.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

// In logical pixels; spinnerIcon() draws on twice as many device pixels to stay sharp on dense
// displays.
constexpr int buttonIconSize = 18;

// The disabled colours are what the test button shows while a test runs; an alpha of 97 out of 255
// is about 38 % opacity.
const QString purpleButtonStyle = QStringLiteral(
    "QPushButton { background-color: #9C27B0; color: #FFFFFF; border: none; border-radius: 8px;"
    " padding: 12px 24px; }"
    "QPushButton:hover { background-color: #AB47BC; }"
    "QPushButton:pressed { background-color: #7B1FA2; }"
    "QPushButton:focus { border: 1px solid #FFFFFF; }"
    "QPushButton:disabled { background-color: rgba(156, 39, 176, 97); color: rgba(255, 255, "
    "255, 150); }");

// The one argument fills every %1: text, border and focus border. The hover and pressed tints are
// fixed, so the grey Cancel button also turns faintly purple under the pointer.
const QString outlinedButtonStyle(const QString& color) {
    return QStringLiteral(
               "QPushButton { background-color: transparent; color: %1; border: 1px solid %1;"
               " border-radius: 8px; padding: 8px 14px; }"
               "QPushButton:hover { background-color: rgba(156, 39, 176, 30); }"
               "QPushButton:pressed { background-color: rgba(156, 39, 176, 60); }"
               "QPushButton:focus { border: 2px solid %1; }")
        .arg(color);
}

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(SettingsStyles::sectionHeading());
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: rgba(158, 158, 158, 77);"));
    return line;
}

// Adds a caption and a line edit to `layout` and returns the edit. Both are created without a
// parent; the widget that owns the layout adopts them. The caption is also the edit's accessible
// name, since a placeholder disappears once there is text.
QLineEdit* field(QVBoxLayout* layout, const QString& label, const QString& hint,
                 const QString& objectName) {
    auto* title = new QLabel(label);
    title->setStyleSheet(SettingsStyles::fieldLabel());
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    title->setBuddy(edit);
    layout->addWidget(title);
    layout->addWidget(edit);
    return edit;
}

// Draws one frame of the busy indicator: a white three-quarter circle turned clockwise by
// `degrees`. The pixmap is 36 by 36 device pixels with a ratio of 2, so the painter works in 18 by
// 18 coordinates and the circle is 12 wide with a margin of 3.
QIcon spinnerIcon(int degrees) {
    QPixmap pixmap(buttonIconSize * 2, buttonIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle(3, 3, buttonIconSize - 6, buttonIconSize - 6);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, hence the
    // minus sign. For 90 degrees the start is -1440, which is six o'clock, and the span is always
    // 4320, or 270 degrees.
    painter.drawArc(circle, -degrees * 16, 270 * 16);
    painter.end();
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    // The button is disabled during a test, and Qt would otherwise derive a greyed icon for that
    // mode.
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

} // namespace

// The state is created as a child of this page, so it is destroyed along with it and needs no
// delete here.
SettingsScreen::SettingsScreen(TerminalProvider* sessionModel, QWidget* parent)
    : QWidget(parent), m_sessionModel(sessionModel),
      m_state(new SettingsScreenState(this, sessionModel)) {
    setObjectName(QStringLiteral("settingsScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector below names the object, so the colour is not inherited by the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#settingsScreen { background-color: #1E1E1E; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar());
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(buildContent());
    // setWidget() turns on background filling for the content, so both switches come after it;
    // otherwise the palette's colour would cover the dark page.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto* back = new QAction(this);
    back->setShortcut(Qt::Key_Escape);
    // Escape works while any field inside the page has the focus, but not when the focus is
    // elsewhere in the window.
    back->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QAction::triggered, this, &SettingsScreen::closePage);
    addAction(back);

    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0);
    m_spinner->setEndValue(360);
    m_spinner->setDuration(900);
    // Loops without end, one turn in 900 ms, until refresh() stops it when the test is over.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setSpinnerAngle(value.toInt()); });

    connect(m_state, &SettingsScreenState::changed, this, &SettingsScreen::refresh);
    connect(m_state, &SettingsScreenState::closeRequested, this, &SettingsScreen::closePage);
    refresh();
    // Giving the page the focus puts the cursor in the first field. The field must exist by now,
    // so this follows buildContent().
    setFocusProxy(m_baseUrlField);
    // The coroutine runs up to its first wait and continues after the returned task is dropped.
    // Its results reach the page through changed(), so it starts after that signal is connected.
    m_state->loadConfig();
}

SettingsScreen::~SettingsScreen() = default;

// On a page stack the page is popped; shown by itself it hides and deletes itself. deleteLater()
// matters because this often runs inside a click of one of the page's own buttons, which an
// immediate delete would destroy in the middle of its signal.
void SettingsScreen::closePage() {
    if (PageStack* pages = PageStack::of(this)) {
        pages->pop();
        return;
    }
    hide();
    deleteLater();
}

QWidget* SettingsScreen::buildTitleBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("settingsTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#settingsTitleBar { background-color: #2D2D2D; }"));
    bar->setFixedHeight(56);

    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(Icons::icon(QStringLiteral("arrow_back"), Theme::color(Theme::primary), 24));
    back->setIconSize({24, 24});
    back->setToolTip(tr("返回"));
    back->setAccessibleName(tr("返回"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &SettingsScreen::closePage);

    auto* title = new QLabel(tr("AI 设置"));
    title->setStyleSheet(QStringLiteral("color: #00FF00; font-size: 20px;"));

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(back);
    layout->addWidget(title, 1);
    return bar;
}

// Builds the scrolled part from top to bottom and sets the member pointers that refresh() and
// setSpinnerAngle() use. No values are filled in here; that is left to refresh().
QWidget* SettingsScreen::buildContent() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    layout->addWidget(heading(tr("预设服务商")));
    auto* presets = new QWidget;
    presets->setObjectName(QStringLiteral("presets"));
    auto* flow = new FlowLayout(presets, 8, 8);
    flow->setContentsMargins(0, 4, 0, 4);
    for (const LlmPreset& preset : LlmPreset::all()) {
        auto* button = new QPushButton(preset.displayName());
        button->setStyleSheet(outlinedButtonStyle(QStringLiteral("#9C27B0")));
        button->setCursor(Qt::PointingHandCursor);
        const QString name = preset.name;
        // The state is the connection's context object, so the handler is disconnected when the
        // state is destroyed.
        connect(button, &QPushButton::clicked, m_state,
                [this, name] { m_state->applyPreset(name); });
        flow->addWidget(button);
    }
    layout->addWidget(presets);

    layout->addSpacing(8);
    layout->addWidget(divider());
    layout->addSpacing(8);
    layout->addWidget(heading(tr("手动配置")));

    m_baseUrlField = field(layout, tr("Base URL*"), QStringLiteral("https://api.openai.com/v1"),
                           QStringLiteral("baseUrl"));
    m_apiKeyField =
        field(layout, tr("API Key*"), QStringLiteral("sk-..."), QStringLiteral("apiKey"));
    // Every character as "•"; password mode also keeps the key out of copy and drag.
    m_apiKeyField->setEchoMode(QLineEdit::Password);
    m_apiKeyField->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    m_modelField =
        field(layout, tr("Model*"), QStringLiteral("gpt-4o-mini"), QStringLiteral("model"));
    // textEdited fires for the user's changes only, not for setText(). With textChanged, the
    // values that refresh() writes would come back as edits.
    connect(m_baseUrlField, &QLineEdit::textEdited, m_state, &SettingsScreenState::setBaseUrl);
    connect(m_apiKeyField, &QLineEdit::textEdited, m_state, &SettingsScreenState::setApiKey);
    connect(m_modelField, &QLineEdit::textEdited, m_state, &SettingsScreenState::setModel);

    layout->addSpacing(8);
    m_confirmBox = new QCheckBox(tr("执行前确认"));
    m_confirmBox->setObjectName(QStringLiteral("confirmCommands"));
    // The platform's indicator is a dark box on the dark page; this one shows.
    m_confirmBox->setStyleSheet(QStringLiteral(
        "QCheckBox { color: #00FF00; }"
        "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #00FF00;"
        " border-radius: 3px; }"
        "QCheckBox::indicator:checked { background-color: #00FF00; }"));
    m_confirmBox->setCursor(Qt::PointingHandCursor);
    // toggled also fires when refresh() calls setChecked(). That does no harm, because the state
    // already holds the same value and returns before marking it as edited.
    connect(m_confirmBox, &QCheckBox::toggled, m_state, &SettingsScreenState::setConfirmCommands);
    auto* confirmHint =
        new QLabel(tr("助手给出的命令逐条放到提示符后，可修改，回车执行后放下一条；Esc "
                      "放弃其余命令。"));
    confirmHint->setWordWrap(true);
    confirmHint->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
    m_confirmBox->setToolTip(confirmHint->text());
    layout->addWidget(m_confirmBox);
    layout->addWidget(confirmHint);

    layout->addSpacing(8);
    m_resultBox = new QFrame;
    m_resultBox->setObjectName(QStringLiteral("resultBox"));
    m_resultIcon = new QLabel;
    m_resultIcon->setObjectName(QStringLiteral("resultIcon"));
    m_resultText = new QLabel;
    m_resultText->setObjectName(QStringLiteral("resultText"));
    m_resultText->setWordWrap(true);
    // Lets the user select an error text with the mouse and copy it.
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* resultLayout = new QHBoxLayout(m_resultBox);
    resultLayout->setContentsMargins(12, 10, 12, 10);
    resultLayout->setSpacing(8);
    resultLayout->addWidget(m_resultIcon, 0, Qt::AlignTop);
    resultLayout->addWidget(m_resultText, 1);
    layout->addWidget(m_resultBox);

    m_testButton = new QPushButton(tr("测试连接"));
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_testButton->setStyleSheet(purpleButtonStyle);
    m_testButton->setIconSize({buttonIconSize, buttonIconSize});
    m_testButton->setCursor(Qt::PointingHandCursor);
    // The lambda discards the returned task; the outcome comes back through changed().
    connect(m_testButton, &QPushButton::clicked, m_state, [this] { m_state->testConnection(); });
    layout->addWidget(m_testButton);

    layout->addSpacing(8);
    layout->addWidget(divider());
    layout->addSpacing(8);
    auto* cancel = new QPushButton(tr("取消"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setStyleSheet(outlinedButtonStyle(QStringLiteral("#9E9E9E")));
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &SettingsScreen::closePage);
    auto* save = new QPushButton(tr("保存"));
    save->setObjectName(QStringLiteral("saveButton"));
    save->setStyleSheet(purpleButtonStyle);
    save->setCursor(Qt::PointingHandCursor);
    connect(save, &QPushButton::clicked, m_state, [this] { m_state->saveConfig(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save, 1);
    layout->addLayout(buttons);

    // Takes up spare height, so the controls stay together at the top of a tall window.
    layout->addStretch(1);
    return content;
}

// Runs after every change of the state, even a single typed character, so it must be cheap to
// repeat and must not cause new edits.
void SettingsScreen::refresh() {
    // Only a differing text is set, so typing keeps its cursor position.
    const auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_baseUrlField, m_state->baseUrl());
    show(m_apiKeyField, m_state->apiKey());
    show(m_modelField, m_state->model());
    if (m_confirmBox->isChecked() != m_state->confirmCommands())
        m_confirmBox->setChecked(m_state->confirmCommands());

    const bool testing = m_state->isTesting();
    m_testButton->setEnabled(!testing);
    if (testing) {
        if (m_spinner->state() != QAbstractAnimation::Running)
            m_spinner->start();
        // Puts the arc on the button at once instead of leaving the old icon until the next
        // animation step.
        setSpinnerAngle(m_spinner->currentValue().toInt());
    } else {
        m_spinner->stop();
        m_testButton->setIcon(
            Icons::icon(QStringLiteral("network_check"), Qt::white, buttonIconSize));
    }

    const std::optional<QString>& result = m_state->testResult();
    // A new test clears the result first, so the box disappears while the test runs. Without a
    // result the old colours and text stay in the hidden box and are replaced before it is shown
    // again.
    m_resultBox->setVisible(result.has_value());
    if (!result)
        return;
    // Success is recognised by the text itself, so it must be exactly what connectedText()
    // returns. Any other result, including a reachable address with a rejected key, is shown in
    // red.
    const bool success = *result == SettingsScreenState::connectedText();
    const QRgb color = success ? Theme::green : Theme::red;
    const QColor tint = QColor::fromRgba(color);
    // The background is the result colour at alpha 25 of 255, about 10 %, while the border uses it
    // in full; name() gives it as #rrggbb.
    m_resultBox->setStyleSheet(
        QStringLiteral("QFrame#resultBox { background-color: rgba(%1, %2, %3, 25);"
                       " border: 1px solid %4; border-radius: 8px; }")
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.name()));
    m_resultIcon->setPixmap(
        Icons::icon(success ? QStringLiteral("check_circle") : QStringLiteral("error"), tint, 20)
            .pixmap(20, 20));
    // Keeps the icon's name readable on the label, since the pixmap alone does not tell which icon
    // it is.
    m_resultIcon->setProperty("iconName",
                              success ? QStringLiteral("check_circle") : QStringLiteral("error"));
    m_resultText->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name()));
    m_resultText->setText(*result);
}

// Called for each animation step and by refresh(). The check keeps a late step from drawing the
// arc over the normal icon after the test has ended.
void SettingsScreen::setSpinnerAngle(int degrees) {
    if (m_state->isTesting())
        m_testButton->setIcon(spinnerIcon(degrees));
}
