#include "screens/terminal/terminal_screen_state.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "actions/key_map.h"
#include "main/provider_scope.h"
#include "main/theme.h"
#include "screens/common/after_frame.h"

#include "screens/common/snack_bar.h"
#include "screens/find/screen_search.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_view.h"
#include "screens/terminal/terminal_zoom.h"

namespace {

constexpr int kBlinkMs = 530;
// The fade is shown in this many opacity steps: smooth to the eye, and an
// idle window repaints its cursor about 15 times a second instead of at
// every animation frame.
constexpr qreal kBlinkSteps = 8;

} // namespace

TerminalScreenState::TerminalScreenState(TerminalScreen* screen)
    : QObject(screen), m_screen(screen) {
    // Back and forth without end until the first restart.
    m_cursorBlinkController = new QVariantAnimation(this);
    m_cursorBlinkController->setObjectName(QStringLiteral("cursorBlinkController"));
    m_cursorBlinkController->setDuration(2 * kBlinkMs);
    m_cursorBlinkController->setKeyValues({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    m_cursorBlinkController->setLoopCount(-1);
    connect(m_cursorBlinkController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                if (TerminalView* view = terminalView())
                    view->setCursorOpacity(std::round(value.toReal() * kBlinkSteps) / kBlinkSteps);
            });
    m_cursorBlinkController->start();

    // The screen may be created before it is placed inside the scope; it
    // attaches (and builds) as soon as its surroundings are known.
    screen->installEventFilter(this);
}

TerminalScreenState::~TerminalScreenState() {
    m_removed = true;
    if (m_terminalProvider)
        disconnect(m_providerConnection);
}

bool TerminalScreenState::isShown() const {
    return m_screen && !m_removed;
}

void TerminalScreenState::attach() {
    if (!m_screen)
        return;
    TerminalProvider* model = ProviderScope::of(m_screen);
    if (model == m_terminalProvider)
        return;
    if (m_terminalProvider)
        disconnect(m_providerConnection);
    m_terminalProvider = model;
    if (!model)
        return;
    m_lastScrollToCursorTick = model->scrollToCursorTick();
    m_lastClearNonce = model->terminalClearNonce();
    m_providerConnection = connect(model, &TerminalProvider::changed, this,
                                   &TerminalScreenState::onTerminalProviderNotify);
}

void TerminalScreenState::build() {
    if (!m_screen)
        return;
    TerminalProvider* before = m_terminalProvider;
    attach();
    // Nothing to show without a model; the screen is built once it has one.
    if (!m_terminalProvider)
        return;
    if (m_terminalProvider == before && m_screen->layout())
        return;

    TerminalScreen* screen = m_screen;
    if (QLayout* old = screen->layout()) {
        const auto children = screen->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (!qobject_cast<SnackBar*>(child))
                delete child;
        }
        delete old;
    }
    // Find and zoom follow the model the screen shows.
    delete m_screenSearch;
    m_screenSearch = new ScreenSearch(m_terminalProvider, this);
    delete m_terminalZoom;
    m_terminalZoom = new TerminalZoom(m_terminalProvider, this);
    // The bars read their texts and keys from the key map.
    buildKeyBindings();

    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, Theme::color(Theme::screenBackground));
    screen->setPalette(palette);

    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (QWidget* appBar = buildAppBar())
        column->addWidget(appBar);
    if (QWidget* toolbar = buildToolbar())
        column->addWidget(toolbar);
    // A desktop window has no on-screen keyboard covering it.
    if (QWidget* area = buildViewportArea(0.0))
        column->addWidget(area, 1);
    else
        column->addStretch(1);
    column->addWidget(buildFrameProbe());
    wireTerminalView();
    buildViewLayers();
    connectZoom();

    // The terminal view takes the keys from the start, and again after the
    // first frame: the host embeds the screen in its window in between, which
    // takes the focus away.
    const auto focusView = [](TerminalScreenState* state) {
        if (TerminalView* view = state->terminalView())
            view->setFocus(Qt::OtherFocusReason);
    };
    focusView(this);
    QPointer<TerminalScreenState> self(this);
    afterNextFrame(frameProbe(), [self, focusView] {
        if (self && self->isShown())
            focusView(self);
    });
    showPendingWarning();
}

QWidget* TerminalScreenState::buildFrameProbe() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("frameProbe"));
    row->setFixedHeight(1);
    m_frameProbe = row;
    return row;
}

QWidget* TerminalScreenState::frameProbe() const {
    if (m_frameProbe)
        return m_frameProbe;
    return m_screen;
}

TerminalView* TerminalScreenState::terminalView() const {
    return m_screen ? m_screen->findChild<TerminalView*>() : nullptr;
}

void TerminalScreenState::wireTerminalView() {
    TerminalView* view = terminalView();
    if (!view)
        return;
    connect(view, &TerminalView::selectionChanged, this,
            &TerminalScreenState::onTerminalTextSelectionChanged, Qt::UniqueConnection);
    connect(view, &TerminalView::primaryTapped, this, &TerminalScreenState::ensureFocus,
            Qt::UniqueConnection);
    connect(view, &TerminalView::secondaryReleased, this,
            [this](QPoint globalPosition) { showContextMenu(globalPosition, m_terminalProvider); });
    connect(view, &TerminalView::linkActivated, this, [this](QString url) { launchUrl(url); });
    connect(view, &TerminalView::textCommitted, this, &TerminalScreenState::commitInputMethodText,
            Qt::UniqueConnection);
    view->setKeyHandler([this, view](QKeyEvent* event) { return handleKeyEvent(view, event); });
    view->setCursorBarVisible(!m_hasTerminalSelection);
    view->setCursorOpacity(m_cursorBlinkController->currentValue().toReal());
}

void TerminalScreenState::onTerminalProviderNotify() {
    if (!m_terminalProvider || !isShown())
        return;
    TerminalProvider* model = m_terminalProvider;
    if (model->scrollToCursorTick() != m_lastScrollToCursorTick) {
        m_lastScrollToCursorTick = model->scrollToCursorTick();
        scrollCursorToComfortAfterCommand();
    }
    if (m_terminalProvider && model->terminalClearNonce() != m_lastClearNonce) {
        m_lastClearNonce = model->terminalClearNonce();
        onTerminalClearedSyncSelection();
    }
    showPendingWarning();
}

void TerminalScreenState::showPendingWarning() {
    if (!m_terminalProvider || !isShown())
        return;
    if (std::optional<QString> warning = m_terminalProvider->takePendingWarning())
        SnackBar::show(m_screen, *warning, Theme::color(Theme::orange));
}

void TerminalScreenState::restartCursorBlink() {
    // Once restarted the bar fades in once and then stays visible.
    m_cursorBlinkController->stop();
    m_cursorBlinkController->setLoopCount(1);
    m_cursorBlinkController->setDuration(kBlinkMs);
    m_cursorBlinkController->setKeyValues({{0.0, 0.0}, {1.0, 1.0}});
    m_cursorBlinkController->start();
}

bool TerminalScreenState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_screen &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        build();
    if (watched == m_findBarHost && event->type() == QEvent::Resize)
        placeFindBar();
    return false;
}
