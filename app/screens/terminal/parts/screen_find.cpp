/*
 * Lets the user search the terminal text from a bar laid over the view and brings the current
 * match on screen. The search object is made with this one, while the bar is made at the first
 * opening and reused afterwards. Search changes and moves in the bar both lead to
 * scrollToCurrentMatch, which takes the match offset from the search and its position from the
 * view. The bar is in no layout, so it is placed by hand at each opening and each resize of its
 * host.
 */
#include "screens/terminal/parts/screen_find.h"

#include <QAction>
#include <QEvent>
#include <QScrollBar>
#include <cmath>
#include <optional>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/find/find_bar.h"
#include "screens/find/match_highlight_layer.h"
#include "screens/find/screen_search.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/terminal_view.h"

namespace {

constexpr int kFindBarMargin = 8;
constexpr double kMatchComfort = 0.35; // where a match scrolled into view sits
constexpr double kMatchMargin = 32;    // pixels kept beside a match scrolled in sideways

} // namespace

ScreenFind::ScreenFind(TerminalProvider* model, TerminalView* view, KeyMap* keys,
                       TerminalFocus* focus, QObject* parent)
    : QObject(parent), m_model(model), m_view(view), m_keys(keys), m_focus(focus),
      m_screenSearch(new ScreenSearch(model, this)) {
    new MatchHighlightLayer(view, m_screenSearch);
    connect(keys->action(KeyMap::Command::Find), &QAction::triggered, this,
            &ScreenFind::openFindBar);
}

void ScreenFind::openFindBar() {
    TerminalView* view = m_view;
    if (!view)
        return;
    if (!m_findBar) {
        m_findBarHost = view->parentWidget();
        m_findBar = new FindBar(m_screenSearch, m_keys, m_findBarHost);
        m_findBarHost->installEventFilter(this);
        connect(m_findBar, &FindBar::closed, m_focus, &TerminalFocus::ensureFocus);
        connect(m_findBar, &FindBar::moved, this, &ScreenFind::scrollToCurrentMatch);
        // A match found while typing comes into view at once.
        connect(m_screenSearch, &ScreenSearch::changed, m_findBar,
                [this, last = std::optional<qsizetype>()]() mutable {
                    if (!m_findBar || !m_findBar->isVisible())
                        return;
                    const std::optional<qsizetype> current = m_screenSearch->currentMatch();
                    // A change that leaves the match at the same offset does not scroll, so the
                    // view stays where the user moved it.
                    if (current != last) {
                        last = current;
                        scrollToCurrentMatch();
                    }
                });
    }
    // The anchor is taken from the cursor only when the bar goes from hidden to shown; repeating
    // the command while it is open keeps the earlier anchor. Without a model it is -1.
    if (!m_findBar->isVisible())
        m_screenSearch->setAnchor(m_model ? m_model->cursorOffset() : -1);
    m_findBar->open();
    placeFindBar();
}

bool ScreenFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_findBarHost && event->type() == QEvent::Resize)
        placeFindBar();
    // False lets the host go on handling its own resize.
    return false;
}

void ScreenFind::placeFindBar() {
    if (!m_findBar || !m_findBarHost)
        return;
    const QSize size = m_findBar->sizeHint();
    // The bar keeps its hinted width unless the host is too narrow. With a host of 600, a hint of
    // 300 and a scroll bar of 12, the right edge is 600 - 8 - 12 = 580 and the bar starts at x =
    // 280.
    const int width = std::min(size.width(), m_findBarHost->width() - 2 * kFindBarMargin);
    int right = m_findBarHost->width() - kFindBarMargin;
    if (m_view && m_view->verticalScrollBar()->isVisible())
        right -= m_view->verticalScrollBar()->width();
    m_findBar->setGeometry(right - width, kFindBarMargin, width, size.height());
}

void ScreenFind::scrollToCurrentMatch() {
    TerminalView* view = m_view;
    if (!view || !view->isLaidOut())
        return;
    const std::optional<qsizetype> match = m_screenSearch->currentMatch();
    if (!match)
        return;
    const QPointF start = view->caretPoint(*match);
    const QPointF end = view->caretPoint(*match + m_screenSearch->matchLength());
    QScrollBar* vertical = view->verticalScrollBar();
    const double height = view->viewport()->height();
    const double lineHeight = view->metrics().lineHeight();
    // The whole line has to fit: one cut off at the top or bottom edge counts as hidden and is
    // scrolled to.
    const bool visible =
        start.y() >= vertical->value() && start.y() + lineHeight <= vertical->value() + height;
    if (!visible) {
        // In a viewport 600 high, a match at y = 1000 gives 1000 - 210 = 790, so it lands 210
        // pixels below the top. Near the start of the text the result is clamped to 0.
        const double target =
            std::clamp(start.y() - height * kMatchComfort, 0.0, double(vertical->maximum()));
        vertical->setValue(int(std::lround(target)));
    }
    QScrollBar* horizontal = view->horizontalScrollBar();
    const double width = view->horizontalViewportWidth();
    // The end of the match is tested first. An end at x = 900 in a width of 800 scrolls to 132,
    // which leaves 32 pixels to its right.
    if (end.x() > horizontal->value() + width)
        horizontal->setValue(int(std::lround(end.x() - width + kMatchMargin)));
    else if (start.x() < horizontal->value())
        horizontal->setValue(int(std::lround(std::max(0.0, start.x() - kMatchMargin))));
    // Moving between two matches already in view scrolls nothing, so the repaint is asked for
    // here.
    view->viewport()->update();
}

FindBar* ScreenFind::findBar() const {
    return m_findBar;
}
