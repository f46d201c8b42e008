#include "screens/terminal/parts/key_input.h"

#include <QKeyEvent>
#include <algorithm>

#include "providers/terminal_provider.h"
#include "screens/terminal/parts/line_submit.h"
#include "screens/terminal/parts/selection_clipboard.h"
#include "screens/terminal/terminal_view.h"
#include "view/terminal_preedit.h"

namespace {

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

// Backspace until the cursor has reached `boundary`, however much one call
// removes; stops where the model refuses (behind a prompt).
void backspaceTo(TerminalProvider* model, qsizetype boundary) {
    while (model->cursorOffset() > boundary) {
        const qsizetype before = model->cursorOffset();
        model->backspace();
        if (model->cursorOffset() >= before)
            break;
    }
}

// Delete at the cursor until the text has shrunk by `length`, however much
// one call removes.
void deleteForward(TerminalProvider* model, qsizetype length) {
    const qsizetype target = model->terminalContent().size() - length;
    while (model->terminalContent().size() > target) {
        const qsizetype before = model->terminalContent().size();
        model->deleteAtCursor();
        if (model->terminalContent().size() >= before)
            break;
    }
}

} // namespace

KeyInput::KeyInput(TerminalProvider* model, TerminalView* view, SelectionClipboard* selection,
                   LineSubmit* submit, QObject* parent)
    : QObject(parent), m_model(model), m_selection(selection), m_submit(submit) {
    view->setKeyHandler([this](QKeyEvent* event) { return handleKeyEvent(event); });
    connect(view, &TerminalView::textCommitted, this, &KeyInput::commitInputMethodText);
    connect(view, &TerminalView::cursorRequested, this, [this](qsizetype offset) {
        if (m_model)
            m_model->setCursorOffset(offset);
    });
}

bool KeyInput::handleKeyEvent(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_model)
        return false;
    TerminalProvider* model = m_model;
    // Whole characters: a surrogate pair, a letter with its marks or an emoji
    // sequence moves and goes as one.
    const auto around = [model] { return model->buffer().graphemesAround(model->cursorOffset()); };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_submit->submitLine();
        return true;
    case Qt::Key_Backspace: {
        m_selection->endSelectionForTyping();
        backspaceTo(model, around().previous);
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
        m_selection->endSelectionForTyping();
        deleteForward(model, around().next - model->cursorOffset());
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
        m_selection->endSelectionForTyping();
        model->insertAtCursor(event->text());
        break;
    }
    return true;
}

void KeyInput::snapCursorToGrapheme() {
    // A move by columns may land inside a character; it goes to its start.
    TerminalProvider* model = m_model;
    const qsizetype start = model->buffer().graphemesAround(model->cursorOffset()).atOrBefore;
    if (start != model->cursorOffset())
        model->setCursorOffset(start);
}

void KeyInput::commitInputMethodText(const QString& text, int replacementStart,
                                     int replacementLength) {
    if (!m_model)
        return;
    TerminalProvider* model = m_model;
    m_selection->endSelectionForTyping();
    if (replacementStart != 0 || replacementLength > 0) {
        // The input method was told only the text around the cursor on its
        // line; it cannot reach beyond that.
        const qsizetype cursor = model->cursorOffset();
        const auto [lineStart, lineEnd] =
            TerminalPreedit::surrounding(model->terminalContent(), cursor);
        const qsizetype from = std::clamp<qsizetype>(cursor + replacementStart, lineStart, lineEnd);
        const qsizetype to =
            std::clamp<qsizetype>(from + std::max(replacementLength, 0), from, lineEnd);
        if (from != cursor)
            model->setCursorOffset(from);
        deleteForward(model, to - from);
    }
    if (!text.isEmpty())
        model->insertAtCursor(text);
}
