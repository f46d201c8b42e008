/*
 * Binds the keyboard commands to the screen's operations and carries out the zooming, saving and
 * finding behind them. A triggered action of the key map calls a method here or elsewhere in the
 * class, which then works on the view or the session model. Finding runs through one shared search
 * object: the find bar drives it, the highlight layer is built on it, and its current match
 * decides where the view scrolls. The key map has to be built before the find bar, which is handed
 * it. Saving is a coroutine that waits twice, so it checks again after each wait what still
 * exists.
 */
#include "screens/terminal/terminal_screen_state.h"

#include <QAction>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPromise>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QThreadPool>
#include <cmath>

#include "actions/key_map.h"
#include "main/theme.h"
#include "screens/common/snack_bar.h"
#include "screens/find/find_bar.h"
#include "screens/find/match_highlight_layer.h"
#include "screens/find/screen_search.h"
#include "screens/terminal/first_run_hint.h"
#include "screens/terminal/terminal_view.h"
#include "screens/terminal/terminal_zoom.h"

namespace {

// Pixels between the find bar and the top and side edges of its host.
constexpr int kFindBarMargin = 8;
constexpr double kMatchComfort = 0.35; // where a match scrolled into view sits
constexpr double kMatchMargin = 32;    // pixels kept beside a match scrolled in sideways

// Writes `bytes` to `path` through a temporary file; the error text, or empty.
QString writeFile(const QString& path, const QByteArray& bytes) {
    // Returning before commit drops the temporary file, so a failed save leaves an existing file
    // at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write, as on a full disk, counts as a failure too.
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

void TerminalScreenState::buildKeyBindings() {
    delete m_keyMap;
    // The state object is the map's owner, and the actions wired below belong to this new map, so
    // a rebuild has to wire every command again.
    m_keyMap = new KeyMap(m_screen, this);
    using C = KeyMap::Command;
    const auto on = [this](C command, auto run) {
        connect(m_keyMap->action(command), &QAction::triggered, this, std::move(run));
    };
    on(C::Copy, [this] { copyTerminalSelectionToClipboard(m_terminalProvider); });
    // A new map knows nothing of the current selection, so the Copy action takes its state from
    // the flag here.
    m_keyMap->action(C::Copy)->setEnabled(m_hasTerminalSelection);
    on(C::Paste, [this] { pasteFromClipboard(); });
    on(C::SelectAll, [this] { selectAllTerminalText(); });
    on(C::Send, [this] { submitLine(); });
    on(C::Find, [this] { openFindBar(); });
    on(C::SaveScreen, [this] { saveScreen(); });
    on(C::History, [this] { showHistoryDialog(); });
    on(C::Shortcuts, [this] { showShortcutDialog(); });
    on(C::AiMode, [this] {
        if (m_terminalProvider)
            m_terminalProvider->toggleAiMode();
    });
    on(C::Settings, [this] { openSettings(); });
    on(C::Accounts, [this] { showConnectDialog(); });
    on(C::ZoomIn, [this] { m_terminalZoom->zoomIn(); });
    on(C::ZoomOut, [this] { m_terminalZoom->zoomOut(); });
    on(C::ZoomReset, [this] { m_terminalZoom->reset(); });
    // Each key passes its own index, copied into the lambda. There may be more keys than stored
    // shortcuts; runShortcutKey ignores an index past the end.
    for (int i = 0; i < KeyMap::shortcutKeyCount; ++i)
        on(KeyMap::runShortcut(i), [this, i] { runShortcutKey(i); });
}

void TerminalScreenState::buildViewLayers() {
    TerminalView* view = terminalView();
    if (!view)
        return;
    new MatchHighlightLayer(view, m_screenSearch);
    new FirstRunHint(view, m_terminalProvider);
}

void TerminalScreenState::connectZoom() {
    TerminalView* view = terminalView();
    if (!view || !m_terminalZoom)
        return;
    // The stored size arrives once the preferences are read, after the view exists.
    view->setFontPixels(m_terminalZoom->fontPixels());
    connect(m_terminalZoom, &TerminalZoom::fontPixelsChanged, view, &TerminalView::setFontPixels);
    // The sign of `steps` gives the direction: 3 zooms in three times, -2 zooms out twice, and 0
    // does nothing.
    connect(view, &TerminalView::zoomRequested, m_terminalZoom, [zoom = m_terminalZoom](int steps) {
        for (; steps > 0; --steps)
            zoom->zoomIn();
        for (; steps < 0; ++steps)
            zoom->zoomOut();
    });
}

void TerminalScreenState::runShortcutKey(int index) {
    TerminalProvider* sessionModel = m_terminalProvider;
    if (!sessionModel)
        return;
    // The list is read at each key press, so a key follows the shortcuts as they are now.
    const QList<TerminalProvider::Shortcut> shortcuts = sessionModel->shortcuts();
    if (index < 0 || index >= shortcuts.size())
        return;
    sessionModel->sendDirectCommand(shortcuts[index].value(QStringLiteral("cmd")));
    ensureFocus();
}

// The name is exact to the minute, so a save at 14:07 ends in "-1407.txt" and a second one in the
// same minute is offered the same name.
QString TerminalScreenState::defaultSavePath(const QDateTime& now) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(
        QStringLiteral("sablo-%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd-HHmm"))));
}

QCoro::Task<void> TerminalScreenState::saveScreen() {
    // The screen may be closed during either wait. The coroutine can outlive this object, so after
    // a wait members are reached through `self` only.
    QPointer<TerminalScreenState> self(this);
    if (!m_screen || !m_terminalProvider)
        co_return;
    auto* dialog = new QFileDialog(m_screen->window(), tr("保存屏幕"),
                                   defaultSavePath(QDateTime::currentDateTime()),
                                   tr("文本文件 (*.txt);;所有文件 (*)"));
    dialog->setObjectName(QStringLiteral("saveScreenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // The dialog is a child of the window and goes with it; then there is no choice left to read.
    if (!guard)
        co_return;
    // The choice is read before the dialog is released, and the release comes before the checks
    // below so that cancelling frees it too.
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (!self || !self->isShown() || result != QDialog::Accepted || files.isEmpty() ||
        !self->m_terminalProvider)
        co_return;
    const QString path = files.first();

    // The text as it is now; the disk is written off the UI thread.
    auto written = std::make_shared<QPromise<QString>>();
    QFuture<QString> done = written->future();
    written->start();
    // The bytes are copied while the lambda is made, on the UI thread, so the worker never touches
    // the model. The shared promise stays alive for the worker even if the waiting side is gone.
    QThreadPool::globalInstance()->start(
        [written, path, bytes = self->m_terminalProvider->terminalContent().toUtf8()] {
            written->addResult(writeFile(path, bytes));
            written->finish();
        });
    const QString error = co_await done;
    if (!self || !self->isShown())
        co_return;
    if (!error.isEmpty()) {
        SnackBar::show(self->m_screen, tr("保存失败：%1").arg(error), Theme::color(Theme::red));
        co_return;
    }
    SnackBar::show(self->m_screen, tr("已保存到 %1").arg(QDir::toNativeSeparators(path)));
    self->ensureFocus();
}

void TerminalScreenState::openFindBar() {
    TerminalView* view = terminalView();
    if (!view || !m_screenSearch)
        return;
    if (!m_findBar) {
        m_findBarHost = view->parentWidget();
        m_findBar = new FindBar(m_screenSearch, m_keyMap, m_findBarHost);
        m_findBarHost->installEventFilter(this);
        connect(m_findBar, &FindBar::closed, this, [this] { ensureFocus(); });
        connect(m_findBar, &FindBar::moved, this, &TerminalScreenState::scrollToCurrentMatch);
        // A match found while typing comes into view at once.
        connect(m_screenSearch, &ScreenSearch::changed, m_findBar,
                [this, last = std::optional<qsizetype>()]() mutable {
                    // `last` keeps its value between calls, so a change that leaves the current
                    // match in place does not pull the view back after the user has scrolled away.
                    if (!m_findBar || !m_findBar->isVisible())
                        return;
                    const std::optional<qsizetype> current = m_screenSearch->currentMatch();
                    if (current != last) {
                        last = current;
                        scrollToCurrentMatch();
                    }
                });
    }
    // The search is anchored at the cursor only when the bar opens; repeating the command while it
    // is visible keeps the anchor.
    if (!m_findBar->isVisible())
        m_screenSearch->setAnchor(m_terminalProvider ? m_terminalProvider->cursorOffset() : -1);
    m_findBar->open();
    placeFindBar();
}

void TerminalScreenState::placeFindBar() {
    if (!m_findBar || !m_findBarHost)
        return;
    const QSize size = m_findBar->sizeHint();
    // A narrow host shrinks the bar: with a hint of 400 in a host 300 wide it gets 300 - 16 = 284
    // pixels.
    const int width = std::min(size.width(), m_findBarHost->width() - 2 * kFindBarMargin);
    int right = m_findBarHost->width() - kFindBarMargin;
    if (TerminalView* view = terminalView(); view && view->verticalScrollBar()->isVisible())
        right -= view->verticalScrollBar()->width();
    m_findBar->setGeometry(right - width, kFindBarMargin, width, size.height());
}

void TerminalScreenState::scrollToCurrentMatch() {
    TerminalView* view = terminalView();
    if (!view || !m_screenSearch || !view->isLaidOut())
        return;
    const std::optional<qsizetype> match = m_screenSearch->currentMatch();
    if (!match)
        return;
    const QPointF start = view->caretPoint(*match);
    const QPointF end = view->caretPoint(*match + m_screenSearch->matchLength());
    QScrollBar* vertical = view->verticalScrollBar();
    const double height = view->viewport()->height();
    const double lineHeight = view->metrics().lineHeight();
    // The whole line must be in view; one cut off at the top or bottom edge counts as hidden.
    const bool visible =
        start.y() >= vertical->value() && start.y() + lineHeight <= vertical->value() + height;
    if (!visible) {
        // In a viewport 600 high, a match at y 1000 scrolls to 1000 - 210 = 790. One at y 100
        // would give -110 and is held at 0.
        const double target =
            std::clamp(start.y() - height * kMatchComfort, 0.0, double(vertical->maximum()));
        vertical->setValue(int(std::lround(target)));
    }
    QScrollBar* horizontal = view->horizontalScrollBar();
    const double width = view->horizontalViewportWidth();
    // With a width of 800, a match ending at x 1000 scrolls to 232, leaving 32 pixels to its
    // right. A match already in view sideways moves nothing.
    if (end.x() > horizontal->value() + width)
        horizontal->setValue(int(std::lround(end.x() - width + kMatchMargin)));
    else if (start.x() < horizontal->value())
        horizontal->setValue(int(std::lround(std::max(0.0, start.x() - kMatchMargin))));
    view->viewport()->update();
}

FindBar* TerminalScreenState::findBar() const {
    return m_findBar;
}
