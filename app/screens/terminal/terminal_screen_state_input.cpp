#include "screens/terminal/terminal_screen_state.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVariantAnimation>
#include <algorithm>
#include <chrono>

#include "main/icons.h"
#include "main/theme.h"
#include "screens/common/after_frame.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/terminal_view.h"

namespace {

// The hidden field always holds this one character at rest; anything else in
// it is what the user typed since the last flush.
const QString kMarker = QStringLiteral("\u200B");
constexpr int kMaxCompositionRetries = 120;
constexpr std::chrono::milliseconds kCopyNoticeDuration{2000};
constexpr int kMenuIconSize = 16;

} // namespace

bool TerminalScreenState::handleKeyEvent(QObject*, QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_terminalProvider)
        return false;
    TerminalProvider* model = m_terminalProvider;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (model->aiMode())
            sendAiMessage();
        else
            model->sendCommand();
        ensureHiddenState();
        ensureFocus();
        return true;
    case Qt::Key_Left:
        model->moveCursor(-1);
        break;
    case Qt::Key_Right:
        model->moveCursor(1);
        break;
    case Qt::Key_Up:
        model->moveCursorVertical(-1);
        break;
    case Qt::Key_Down:
        model->moveCursorVertical(1);
        break;
    case Qt::Key_Home:
        model->moveCursorToLineStart();
        break;
    case Qt::Key_End:
        model->moveCursorToLineEnd();
        break;
    case Qt::Key_PageUp:
        model->moveCursorVertical(-20);
        break;
    case Qt::Key_PageDown:
        model->moveCursorVertical(20);
        break;
    case Qt::Key_Delete:
        model->deleteAtCursor();
        break;
    case Qt::Key_Insert:
        model->toggleInsertMode();
        break;
    default:
        return false;
    }
    ensureHiddenState();
    return true;
}

QWidget* TerminalScreenState::buildHiddenInputField() {
    auto* row = new QWidget;
    row->setFixedHeight(1);
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("hiddenInput"));
    // Far to the left of the row: it takes the keyboard and the input method
    // but is never seen.
    field->setGeometry(-9999, 0, 100, 40);
    field->setFrame(false);
    field->setTextMargins(0, 0, 0, 0);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setDragEnabled(false);
    field->setInputMethodHints(Qt::ImhNone);
    QFont font = field->font();
    font.setPixelSize(14);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, Qt::transparent);
    field->setPalette(palette);
    field->setText(kMarker);
    field->setCursorPosition(1);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &TerminalScreenState::onHiddenInput);
    connect(field, &QLineEdit::cursorPositionChanged, this, &TerminalScreenState::onHiddenInput);
    connect(field, &QLineEdit::selectionChanged, this, &TerminalScreenState::onHiddenInput);
    m_hiddenInput = field;
    return row;
}

void TerminalScreenState::ensureHiddenState() {
    if (m_hiddenInput && m_hiddenInput->text() != kMarker)
        resetHiddenInput();
}

void TerminalScreenState::resetHiddenInput() {
    if (!m_hiddenInput)
        return;
    m_isResettingHiddenInput = true;
    m_hiddenInput->setText(kMarker);
    m_hiddenInput->setCursorPosition(1);
    m_isResettingHiddenInput = false;
}

void TerminalScreenState::onHiddenInput() {
    if (m_isResettingHiddenInput || m_hiddenFlushScheduled)
        return;
    m_hiddenFlushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_hiddenFlushScheduled = false;
            if (isShown() && !m_isResettingHiddenInput)
                flushHiddenInputFromController(0);
        },
        Qt::QueuedConnection);
}

void TerminalScreenState::flushHiddenInputFromController(int attempt) {
    if (!isShown() || m_isResettingHiddenInput || !m_hiddenInput || !m_terminalProvider)
        return;
    if (m_hiddenComposing) {
        // The model is left alone until the input method commits.
        if (attempt >= kMaxCompositionRetries)
            return;
        QPointer<TerminalScreenState> self(this);
        afterNextFrame(frameProbe(), [self, attempt] {
            if (self && self->isShown() && !self->m_isResettingHiddenInput)
                self->flushHiddenInputFromController(attempt + 1);
        });
        return;
    }
    QString text = m_hiddenInput->text();
    if (text == kMarker)
        return;
    if (text.isEmpty()) {
        m_terminalProvider->backspace();
    } else if (text.size() > 1) {
        const qsizetype marker = text.indexOf(kMarker);
        if (marker >= 0)
            text.remove(marker, 1);
        if (!text.isEmpty())
            m_terminalProvider->insertAtCursor(text);
    }
    resetHiddenInput();
    if (m_hiddenInput && !m_hiddenInput->hasFocus())
        ensureFocus();
}

void TerminalScreenState::ensureFocus() {
    if (!m_hiddenInput)
        return;
    resetHiddenInput();
    m_hiddenInput->setFocus(Qt::OtherFocusReason);
    restartCursorBlink();
    QPointer<TerminalScreenState> self(this);
    afterNextFrame(frameProbe(), [self] {
        if (!self || !self->isShown() || !self->m_hiddenInput)
            return;
        self->resetHiddenInput();
        self->m_hiddenInput->setFocus(Qt::OtherFocusReason);
    });
}

void TerminalScreenState::onTerminalTextSelectionChanged() {
    TerminalView* view = terminalView();
    if (!isShown() || !view)
        return;
    const auto selection = view->selection();
    const bool present = selection && selection->first != selection->second;
    if (present != m_hasTerminalSelection) {
        m_hasTerminalSelection = present;
        view->setCursorBarVisible(!present);
        if (m_copyAction)
            m_copyAction->setEnabled(present);
        emit stateChanged();
    }
    if (selection && selection->first == selection->second && m_terminalProvider) {
        // A click without a drag places the cursor.
        m_terminalProvider->setCursorOffset(selection->first);
        restartCursorBlink();
        ensureFocus();
    }
}

void TerminalScreenState::copyTerminalSelectionToClipboard(TerminalProvider* sessionModel) {
    TerminalView* view = terminalView();
    if (!view || !sessionModel)
        return;
    const auto selection = view->selection();
    if (!selection)
        return;
    const QString& content = sessionModel->terminalContent();
    const auto limit = [&content](qsizetype offset) {
        return std::clamp<qsizetype>(offset, 0, content.size());
    };
    // A selection dragged backwards is copied like the same one made forwards.
    const qsizetype start = std::min(limit(selection->first), limit(selection->second));
    const qsizetype end = std::max(limit(selection->first), limit(selection->second));
    if (start >= end)
        return;
    QGuiApplication::clipboard()->setText(content.mid(start, end - start));
    if (isShown())
        SnackBar::show(m_screen, QStringLiteral("已复制选中内容"), std::nullopt,
                       kCopyNoticeDuration);
}

QCoro::Task<void> TerminalScreenState::showContextMenu(QPoint position,
                                                       TerminalProvider* sessionModel) {
    if (!isShown() || !sessionModel)
        co_return;
    QPointer<TerminalProvider> model(sessionModel);
    auto* menu = new QMenu(m_screen);
    menu->setObjectName(QStringLiteral("terminalContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor iconColor = Theme::color(Theme::onSurface);
    if (m_hasTerminalSelection) {
        QAction* copy =
            menu->addAction(Icons::icon(QStringLiteral("content_copy"), iconColor, kMenuIconSize),
                            QStringLiteral("复制"));
        copy->setData(QStringLiteral("copy"));
    }
    QAction* paste =
        menu->addAction(Icons::icon(QStringLiteral("content_paste"), iconColor, kMenuIconSize),
                        QStringLiteral("粘贴"));
    paste->setData(QStringLiteral("paste"));
    paste->setEnabled(sessionModel->isConnected());

    // The menu does not block: the choice arrives when an item is triggered,
    // and closing without a choice simply deletes the menu.
    connect(menu, &QMenu::triggered, this, [this, model](QAction* action) {
        const QString value = action->data().toString();
        if (value == QLatin1String("copy"))
            copyTerminalSelectionToClipboard(model);
        else if (value == QLatin1String("paste"))
            pasteFromClipboard();
    });
    menu->popup(position);
}

void TerminalScreenState::onTerminalClearedSyncSelection() {
    TerminalView* view = terminalView();
    if (view)
        view->clearSelection();
    const bool hadSelection = m_hasTerminalSelection;
    m_hasTerminalSelection = false;
    if (view)
        view->setCursorBarVisible(true);
    if (m_copyAction)
        m_copyAction->setEnabled(false);
    if (hadSelection)
        emit stateChanged();
    resetHiddenInput();
    if (m_hiddenInput)
        m_hiddenInput->setFocus(Qt::OtherFocusReason);
    restartCursorBlink();
    QPointer<TerminalScreenState> self(this);
    afterNextFrame(frameProbe(), [self] {
        if (!self || !self->isShown())
            return;
        emit self->stateChanged();
        self->resetHiddenInput();
        if (self->m_hiddenInput)
            self->m_hiddenInput->setFocus(Qt::OtherFocusReason);
    });
}

QCoro::Task<void> TerminalScreenState::pasteFromClipboard() {
    // QClipboard answers at once; the insertion goes to the cursor as it is now.
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !m_terminalProvider)
        co_return;
    m_terminalProvider->insertAtCursor(text);
    ensureFocus();
}
