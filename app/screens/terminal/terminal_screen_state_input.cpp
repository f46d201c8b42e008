#include "screens/terminal/terminal_screen_state.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>
#include <algorithm>
#include <chrono>

#include "main/icons.h"
#include "main/theme.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/terminal_view.h"

namespace {

constexpr std::chrono::milliseconds kCopyNoticeDuration{2000};
constexpr int kMenuIconSize = 16;

// Whether a key event types its text, as a text field would take it: only
// printable, format and private-use characters, and no Control or Meta chord
// (AltGr, reported by some platforms as Control+Alt, still types).
bool isTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers chord =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chord != (Qt::ControlModifier | Qt::AltModifier) &&
        (chord & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const QList<uint> codePoints = text.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint code) {
        const QChar::Category category = QChar::category(char32_t(code));
        return QChar::isPrint(char32_t(code)) || category == QChar::Other_Format ||
               category == QChar::Other_PrivateUse;
    });
}

// Grapheme boundaries are looked for within the cursor's line and this far
// around the cursor, so a key costs little on a huge line.
constexpr qsizetype kBoundaryReach = 256;

// The grapheme cluster boundaries next to `offset` in `text`: the one at or
// before it and the one after it. A line feed is a cluster of its own.
struct Graphemes {
    qsizetype atOrBefore = 0;
    qsizetype previous = 0;
    qsizetype next = 0;
};

Graphemes graphemesAround(const QString& text, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const qsizetype lineStart = offset == 0 ? 0 : text.lastIndexOf(u'\n', offset - 1) + 1;
    qsizetype lineEnd = text.indexOf(u'\n', offset);
    if (lineEnd < 0)
        lineEnd = text.size();
    const qsizetype from = std::max(lineStart, offset - kBoundaryReach);
    const qsizetype to = std::min(lineEnd, offset + kBoundaryReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               QStringView(text).mid(from, to - from));
    Graphemes result;
    finder.setPosition(offset - from);
    result.atOrBefore =
        finder.isAtBoundary() ? offset : std::max<qsizetype>(finder.toPreviousBoundary(), 0) + from;
    if (offset == lineStart) {
        result.previous = std::max<qsizetype>(offset - 1, 0);
    } else {
        finder.setPosition(offset - from);
        result.previous = std::max<qsizetype>(finder.toPreviousBoundary(), 0) + from;
    }
    if (offset == lineEnd) {
        result.next = std::min(offset + 1, text.size());
    } else {
        finder.setPosition(offset - from);
        const qsizetype next = finder.toNextBoundary();
        result.next = next < 0 ? lineEnd : next + from;
    }
    return result;
}

bool isSelectAllChord(const QKeyEvent& event) {
    const Qt::KeyboardModifiers chord = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                                             Qt::MetaModifier | Qt::ShiftModifier);
    return event.key() == Qt::Key_A && (chord == Qt::ControlModifier || chord == Qt::MetaModifier);
}

} // namespace

bool TerminalScreenState::handleKeyEvent(QObject*, QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_terminalProvider)
        return false;
    TerminalProvider* model = m_terminalProvider;
    if (isSelectAllChord(*event)) {
        if (TerminalView* view = terminalView())
            view->selectAll();
        return true;
    }
    // Whole characters: a surrogate pair, a letter with its marks or an emoji
    // sequence moves and goes as one.
    const auto around = [model] {
        return graphemesAround(model->terminalContent(), model->cursorOffset());
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endSelectionForTyping();
        // A proposed command is run as a command, in assistant mode too.
        if (model->aiMode() && !model->isProposalLine(model->cursorOffset()))
            sendAiMessage();
        else
            sendCommandLine();
        ensureFocus();
        return true;
    case Qt::Key_Backspace: {
        endSelectionForTyping();
        const qsizetype count = model->cursorOffset() - around().previous;
        for (qsizetype i = 0; i < count; ++i)
            model->backspace();
        break;
    }
    case Qt::Key_Left:
        model->moveCursor(around().previous - model->cursorOffset());
        break;
    case Qt::Key_Right:
        model->moveCursor(around().next - model->cursorOffset());
        break;
    case Qt::Key_Up:
        model->moveCursorVertical(-1);
        snapCursorToGrapheme();
        break;
    case Qt::Key_Down:
        model->moveCursorVertical(1);
        snapCursorToGrapheme();
        break;
    case Qt::Key_Home:
        model->moveCursorToLineStart();
        break;
    case Qt::Key_End:
        model->moveCursorToLineEnd();
        break;
    case Qt::Key_PageUp:
        model->moveCursorVertical(-20);
        snapCursorToGrapheme();
        break;
    case Qt::Key_PageDown:
        model->moveCursorVertical(20);
        snapCursorToGrapheme();
        break;
    case Qt::Key_Delete: {
        endSelectionForTyping();
        const qsizetype count = around().next - model->cursorOffset();
        for (qsizetype i = 0; i < count; ++i)
            model->deleteAtCursor();
        break;
    }
    case Qt::Key_Insert:
        model->toggleInsertMode();
        break;
    case Qt::Key_Escape:
        // Only while the assistant's proposals wait; otherwise Esc is not ours.
        if (event->modifiers() != Qt::NoModifier || !model->dropProposedCommands())
            return false;
        break;
    default:
        if (!isTypedText(*event))
            return false;
        endSelectionForTyping();
        model->insertAtCursor(event->text());
        break;
    }
    return true;
}

void TerminalScreenState::snapCursorToGrapheme() {
    // A move by columns may land inside a character; it goes to its start.
    TerminalProvider* model = m_terminalProvider;
    const qsizetype start =
        graphemesAround(model->terminalContent(), model->cursorOffset()).atOrBefore;
    if (start != model->cursorOffset())
        model->setCursorOffset(start);
}

void TerminalScreenState::endSelectionForTyping() {
    // Typing goes to the cursor, as in a terminal; the selection ends.
    if (TerminalView* view = terminalView(); view && view->selection())
        view->clearSelection();
}

void TerminalScreenState::commitInputMethodText(const QString& text, int replacementStart,
                                                int replacementLength) {
    if (!m_terminalProvider)
        return;
    TerminalProvider* model = m_terminalProvider;
    endSelectionForTyping();
    if (replacementStart != 0 || replacementLength > 0) {
        // The input method was told the cursor's line only; it cannot reach
        // beyond it.
        const QString& content = model->terminalContent();
        const qsizetype cursor = model->cursorOffset();
        const qsizetype lineStart = cursor == 0 ? 0 : content.lastIndexOf(u'\n', cursor - 1) + 1;
        qsizetype lineEnd = content.indexOf(u'\n', cursor);
        if (lineEnd < 0)
            lineEnd = content.size();
        const qsizetype from = std::clamp<qsizetype>(cursor + replacementStart, lineStart, lineEnd);
        const qsizetype to =
            std::clamp<qsizetype>(from + std::max(replacementLength, 0), from, lineEnd);
        if (from != cursor)
            model->setCursorOffset(from);
        for (qsizetype i = from; i < to; ++i)
            model->deleteAtCursor();
    }
    if (!text.isEmpty())
        model->insertAtCursor(text);
}

void TerminalScreenState::ensureFocus() {
    if (TerminalView* view = terminalView())
        view->setFocus(Qt::OtherFocusReason);
    restartCursorBlink();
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
        SnackBar::show(m_screen, tr("已复制选中内容"), std::nullopt, kCopyNoticeDuration);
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
        QAction* copy = menu->addAction(
            Icons::icon(QStringLiteral("content_copy"), iconColor, kMenuIconSize), tr("复制"));
        copy->setData(QStringLiteral("copy"));
    }
    QAction* paste = menu->addAction(
        Icons::icon(QStringLiteral("content_paste"), iconColor, kMenuIconSize), tr("粘贴"));
    paste->setData(QStringLiteral("paste"));
    paste->setEnabled(sessionModel->isConnected());
    QAction* selectAll = menu->addAction(
        Icons::icon(QStringLiteral("select_all"), iconColor, kMenuIconSize), tr("全选"));
    selectAll->setData(QStringLiteral("selectAll"));
    selectAll->setEnabled(!sessionModel->terminalContent().isEmpty());

    // The menu does not block: the choice arrives when an item is triggered,
    // and closing without a choice simply deletes the menu.
    connect(menu, &QMenu::triggered, this, [this, model](QAction* action) {
        const QString value = action->data().toString();
        if (value == QLatin1String("copy"))
            copyTerminalSelectionToClipboard(model);
        else if (value == QLatin1String("paste"))
            pasteFromClipboard();
        else if (value == QLatin1String("selectAll"))
            selectAllTerminalText();
    });
    menu->popup(position);
}

void TerminalScreenState::selectAllTerminalText() {
    if (TerminalView* view = terminalView())
        view->selectAll();
    ensureFocus();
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
    ensureFocus();
}

QCoro::Task<void> TerminalScreenState::pasteFromClipboard() {
    // QClipboard answers at once; the insertion goes to the cursor as it is now.
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !m_terminalProvider)
        co_return;
    m_terminalProvider->insertAtCursor(text);
    ensureFocus();
}
