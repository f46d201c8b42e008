#include "screens/terminal/terminal_screen_state.h"

#include <QAction>
#include <QPalette>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "actions/key_map.h"
#include "screens/common/after_frame.h"
#include "screens/common/snack_bar.h"
#include "screens/record/record_panel.h"
#include "screens/terminal/first_run_hint.h"
#include "screens/terminal/parts/answer_actions.h"
#include "screens/terminal/parts/key_input.h"
#include "screens/terminal/parts/line_submit.h"
#include "screens/terminal/parts/link_confirmation.h"
#include "screens/terminal/parts/screen_find.h"
#include "screens/terminal/parts/screen_print.h"
#include "screens/terminal/parts/screen_save.h"
#include "screens/terminal/parts/screen_sheets.h"
#include "screens/terminal/parts/selection_clipboard.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/parts/view_follow.h"
#include "screens/terminal/terminal_scroll_strip.h"
#include "screens/terminal/terminal_view.h"
#include "services/link_opener.h"
#include "style/theme.h"
#include "view/link_check.h"

namespace {

constexpr double kBottomInset = 0.2;
constexpr double kDefaultViewportHeight = 600;

} // namespace

TerminalScreenState::TerminalScreenState(QWidget* screen, TerminalProvider* model)
    : QObject(screen), m_screen(screen), m_terminalProvider(model) {
    m_lastScrollToCursorTick = model->scrollToCursorTick();
    m_lastClearNonce = model->terminalClearNonce();
    build();
    connect(model, &TerminalProvider::changed, this,
            &TerminalScreenState::onTerminalProviderNotify);
}

TerminalScreenState::~TerminalScreenState() = default;

void TerminalScreenState::build() {
    QWidget* screen = m_screen;
    TerminalProvider* model = m_terminalProvider;
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, Theme::color(Theme::screenBackground));
    screen->setPalette(palette);

    // The parts, each given what it works with; later ones use earlier ones.
    m_keyMap = new KeyMap(screen, this);
    // Every widget is made in its final parent: with the app's style sheet, a
    // widget moved into another parent is styled again, with all it holds.
    // The record panel beside the terminal; hidden, the terminal has the width.
    auto* row = new QSplitter(Qt::Horizontal, screen);
    QWidget* area = buildViewportArea(row);
    // A one-pixel row whose repaint marks the next frame; watching the screen
    // or the terminal view would repaint all of the text just to wait a frame.
    m_frameProbe = new QWidget(screen);
    m_frameProbe->setObjectName(QStringLiteral("frameProbe"));
    m_frameProbe->setFixedHeight(1);
    m_focus = new TerminalFocus(m_view, this);
    m_selection = new SelectionClipboard(model, m_view, screen, m_keyMap, m_focus, this);
    connect(m_selection, &SelectionClipboard::changed, this, &TerminalScreenState::stateChanged);
    m_follow = new ViewFollow(model, m_view, m_frameProbe, m_keyMap, this);
    m_submit = new LineSubmit(model, screen, m_keyMap, m_selection, m_focus, m_follow, this);
    m_input = new KeyInput(model, m_view, m_selection, m_submit, this);
    m_find = new ScreenFind(model, m_view, m_keyMap, m_focus, this);
    new FirstRunHint(m_view, model);
    new AnswerActions(model, m_view, m_keyMap, m_focus, this);
    m_sheets = new ScreenSheets(model, screen, m_keyMap, m_focus, m_follow, this);
    m_save = new ScreenSave(model, screen, m_keyMap, m_focus, this);
    new ScreenPrint(model, m_view, m_keyMap, screen, this);
    m_recordPanel = new RecordPanel(model, m_keyMap, m_focus, row);
    // The model flips the mode and notifies; the window's switch then shows it.
    connect(m_keyMap->action(KeyMap::Command::AiMode), &QAction::triggered, model,
            &TerminalProvider::toggleAiMode);

    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->setObjectName(QStringLiteral("recordSplitter"));
    row->setChildrenCollapsible(false);
    row->addWidget(area);
    row->addWidget(m_recordPanel);
    row->setStretchFactor(0, 1);
    row->setStretchFactor(1, 0);
    column->addWidget(row, 1);
    column->addWidget(m_frameProbe);

    connect(m_view, &TerminalView::primaryTapped, m_focus, &TerminalFocus::ensureFocus);
    connect(m_view, &TerminalView::linkActivated, this,
            [this](QString url, QString shown) { launchUrl(url, shown); });

    // The terminal view takes the keys from the start, and again after the
    // first frame: the host embeds the screen in its window in between, which
    // takes the focus away.
    m_view->setFocus(Qt::OtherFocusReason);
    QPointer<TerminalView> view(m_view);
    afterNextFrame(m_frameProbe, [view] {
        if (view)
            view->setFocus(Qt::OtherFocusReason);
    });
    showPendingWarning();
}

QWidget* TerminalScreenState::buildViewportArea(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("terminalViewportArea"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A desktop window has no on-screen keyboard covering it.
    m_view = new TerminalView(m_terminalProvider, area);
    m_view->setBottomInsetFraction(kBottomInset);
    column->addWidget(m_view, 1);
    column->addWidget(new TerminalScrollStrip(m_view->horizontalScrollBar(), area));
    return area;
}

void TerminalScreenState::onTerminalProviderNotify() {
    TerminalProvider* model = m_terminalProvider;
    if (!model || !m_screen)
        return;
    if (model->scrollToCursorTick() != m_lastScrollToCursorTick) {
        m_lastScrollToCursorTick = model->scrollToCursorTick();
        m_follow->scrollCursorToComfortAfterCommand();
    }
    if (model->terminalClearNonce() != m_lastClearNonce) {
        m_lastClearNonce = model->terminalClearNonce();
        m_selection->onTerminalClearedSyncSelection();
    }
    showPendingWarning();
}

void TerminalScreenState::showPendingWarning() {
    if (!m_terminalProvider || !m_screen || !m_screen->isVisible())
        return;
    if (std::optional<QString> warning = m_terminalProvider->takePendingWarning())
        SnackBar::show(m_screen, *warning, Theme::color(Theme::orange));
}

double TerminalScreenState::viewportHeight() const {
    return m_view ? m_view->viewport()->height() : kDefaultViewportHeight;
}

QPointF TerminalScreenState::calculateCursorPosition(const QString& text,
                                                     qsizetype cursorOffset) const {
    // The model's own text is laid out by the view already; any other text
    // is laid out the same way on its own.
    if (m_view && m_terminalProvider &&
        text.constData() == m_terminalProvider->terminalContent().constData() &&
        text.size() == m_terminalProvider->terminalContent().size()) {
        return m_view->caretPoint(cursorOffset);
    }
    return TerminalView::caretPointIn(
        text, cursorOffset, m_view ? m_view->fontPixels() : TerminalMetrics::defaultFontPixels);
}

QCoro::Task<void> TerminalScreenState::launchUrl(QString url, QString shown) {
    const QUrl uri(url);
    // Only web addresses: the text comes from the host and must not start
    // other handlers of the system.
    if (!uri.isValid() || (uri.scheme() != u"http" && uri.scheme() != u"https"))
        co_return;
    // Every way of opening a link comes here, so mouse, keys and a screen
    // reader meet the same question.
    if (LinkCheck::needsConfirmation(shown, url) &&
        !co_await LinkConfirmation::ask(QPointer<QWidget>(m_screen), url))
        co_return;
    LinkOpener* opener = LinkOpener::instance();
    if (!opener)
        co_return;
    if (!co_await opener->canOpen(uri))
        co_return;
    co_await opener->open(uri);
}

QList<StyledRun> TerminalScreenState::buildTextSpan(const QString& text) {
    return terminal_highlighter::buildTextSpan(text);
}

QList<StyledRun> TerminalScreenState::highlightLine(const QString& line) {
    return terminal_highlighter::highlightLine(line);
}

QList<StyledRun> TerminalScreenState::highlightBareUrls(const QString& line) {
    return terminal_highlighter::highlightBareUrls(line);
}

QList<StyledRun> TerminalScreenState::highlightMarkdownLinkLine(const QString& line) {
    return terminal_highlighter::highlightMarkdownLinkLine(line);
}

QList<StyledRun> TerminalScreenState::highlightFlightLine(const QString& line) {
    return terminal_highlighter::highlightFlightLine(line);
}
