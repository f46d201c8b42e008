/*
 * Builds the terminal's viewport area and moves its scroll bars to keep the cursor in sight. The
 * view is looked up among the screen's children on each call, so no pointer to it is stored here.
 * The two comfort functions postpone their work through afterNextFrame and check again that the
 * state is alive and shown. Vertical and horizontal scrolling share one animation helper but keep
 * separate animation members, so one direction does not cancel the other. The highlighting
 * functions pass straight through to terminal_highlighter.
 */
#include "screens/terminal/terminal_screen_state.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "main/link_opener.h"
#include "screens/common/after_frame.h"
#include "screens/terminal/terminal_scroll_strip.h"
#include "screens/terminal/terminal_view.h"

namespace {

constexpr double kBottomInset = 0.2;
constexpr double kBottomInsetWithKeyboard = 0.05;
// Share of the visible height to keep above the cursor: in a view 600 pixels high, 0.35 aims the
// caret 210 pixels below the top.
constexpr double kPromptComfort = 0.35;
constexpr double kOutputComfort = 0.5;
constexpr int kVerticalScrollMs = 220;
constexpr int kHorizontalScrollMs = 180;
constexpr int kRightComfort = 32; // pixels kept between the cursor and the right edge
constexpr double kDefaultViewportHeight = 600;

// The view lives inside the screen's terminal area.
TerminalView* findView(const TerminalScreen* screen) {
    return screen ? screen->findChild<TerminalView*>() : nullptr;
}

// Moves fast at first and slows down towards the target.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Replaces a running scroll animation of the same direction.
void animateScroll(QObject* owner, QPointer<QVariantAnimation>& running, QScrollBar* bar,
                   int target, int durationMs) {
    // Two animations on one bar would fight over its value. A finished animation deletes itself,
    // which clears this QPointer, so the branch runs just for one that still exists.
    if (running) {
        running->stop();
        running->deleteLater();
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(durationMs);
    animation->setEasingCurve(easeOut());
    // Starting at the bar's present value lets a replacement go on from where the stopped
    // animation left it, without a jump.
    animation->setStartValue(double(bar->value()));
    animation->setEndValue(double(target));
    // The animation belongs to `owner`, not to the bar, so the bar may be destroyed while it still
    // runs.
    QPointer<QScrollBar> guard(bar);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [guard](const QVariant& value) {
                         if (guard) {
                             guard->setValue(int(std::lround(value.toDouble())));
                         }
                     });
    running = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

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

QWidget* TerminalScreenState::buildViewportArea(double keyboardInset) {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("terminalViewportArea"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* view = new TerminalView(m_terminalProvider, area);
    view->setBottomInsetFraction(keyboardInset > 0 ? kBottomInsetWithKeyboard : kBottomInset);
    column->addWidget(view, 1);
    // The strip is bound to the view's own horizontal bar, so the view must be created first.
    column->addWidget(new TerminalScrollStrip(view->horizontalScrollBar(), area));
    return area;
}

// Without a view the fixed default stands in, so callers get a usable height before the area is
// built.
double TerminalScreenState::viewportHeight() const {
    const TerminalView* view = findView(m_screen);
    return view ? view->viewport()->height() : kDefaultViewportHeight;
}

QPointF TerminalScreenState::calculateCursorPosition(const QString& text,
                                                     qsizetype cursorOffset) const {
    // The model's own text is laid out by the view already; any other text
    // is laid out the same way on its own.
    const TerminalView* view = findView(m_screen);
    // Same data pointer and same size mean the same shared string, found without comparing
    // characters. An equal text in other storage takes the slower path below.
    if (view && m_terminalProvider &&
        text.constData() == m_terminalProvider->terminalContent().constData() &&
        text.size() == m_terminalProvider->terminalContent().size()) {
        return view->caretPoint(cursorOffset);
    }
    return TerminalView::caretPointIn(
        text, cursorOffset, view ? view->fontPixels() : TerminalMetrics::defaultFontPixels);
}

// The address is taken by value so that it lives in the coroutine's frame, and no member is
// touched after a suspension.
QCoro::Task<void> TerminalScreenState::launchUrl(QString url) {
    const QUrl uri(url);
    // Only web addresses: the text comes from the host and must not start
    // other handlers of the system.
    if (!uri.isValid() || (uri.scheme() != u"http" && uri.scheme() != u"https")) {
        co_return;
    }
    LinkOpener* opener = LinkOpener::instance();
    if (!opener) {
        co_return;
    }
    if (!co_await opener->canOpen(uri)) {
        co_return;
    }
    co_await opener->open(uri);
}

void TerminalScreenState::scrollCursorToComfort() {
    if (!findView(m_screen)) {
        return;
    }
    QPointer<TerminalScreenState> self(this);
    // The state is held weakly because it can be destroyed or hidden before the callback runs.
    afterNextFrame(frameProbe(), [self] {
        if (self && self->isShown()) {
            self->doScrollCursorToComfort(kPromptComfort);
        }
    });
}

void TerminalScreenState::scrollCursorToComfortAfterCommand() {
    if (!findView(m_screen)) {
        return;
    }
    QPointer<TerminalScreenState> self(this);
    afterNextFrame(frameProbe(), [self] {
        if (!self || !self->isShown()) {
            return;
        }
        self->doScrollCursorToComfort(kOutputComfort);
        // The sideways scroll waits for one more frame after the vertical one has started, and the
        // state is tested anew.
        afterNextFrame(self->frameProbe(), [self] {
            if (self && self->isShown()) {
                self->scrollHorizontalToShowCursor();
            }
        });
    });
}

void TerminalScreenState::doScrollCursorToComfort(double fraction) {
    TerminalView* view = findView(m_screen);
    if (!view || !m_terminalProvider || !view->isLaidOut()) {
        return;
    }
    // The caret's place in the whole text, not in the visible part, which is why it can be turned
    // into a scroll value directly.
    const QPointF cursor = view->caretPoint(m_terminalProvider->cursorOffset());
    QScrollBar* bar = view->verticalScrollBar();
    const double visibleHeight = view->viewport()->height();
    // With the caret at 900, a height of 600 and a fraction of 0.35 the target is 900 - 210 = 690,
    // or the bar's maximum if that is smaller. A caret at 100 would give -110 and is held at 0.
    const double target =
        std::clamp(cursor.y() - visibleHeight * fraction, 0.0, double(bar->maximum()));
    animateScroll(this, m_verticalScrollAnimation, bar, int(std::lround(target)),
                  kVerticalScrollMs);
}

void TerminalScreenState::scrollHorizontalToShowCursor() {
    TerminalView* view = findView(m_screen);
    if (!view || !m_terminalProvider) {
        return;
    }
    QScrollBar* bar = view->horizontalScrollBar();
    const double visibleWidth = view->horizontalViewportWidth();
    const int maximum = bar->maximum();
    // The text fits, so there is nothing to animate; a leftover offset is reset at once.
    if (maximum <= 0) {
        if (bar->value() != 0) {
            bar->setValue(0);
        }
        return;
    }
    const QPointF cursor = view->caretPoint(m_terminalProvider->cursorOffset());
    const double right = cursor.x() + TerminalStyles::cursorBarWidth;
    double target = 0;
    // With 400 visible pixels and the caret's right edge at 500 the target is 500 - 400 + 32 =
    // 132, which puts that edge at 368, 32 short of the border. Up to 368 the target stays 0 and
    // the view returns to the start of the line.
    if (right > visibleWidth - kRightComfort) {
        target = std::clamp(right - visibleWidth + kRightComfort, 0.0, double(maximum));
    }
    animateScroll(this, m_horizontalScrollAnimation, bar, int(std::lround(target)),
                  kHorizontalScrollMs);
}
