#include "screens/terminal/parts/screen_print.h"
#include "models/session_tag.h"

#include <QAction>
#include <QDateTime>
#include <algorithm>

#include "actions/key_map.h"
#include "print/print_preview.h"
#include "print/screen_document.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_view.h"

ScreenPrint::ScreenPrint(TerminalProvider* model, TerminalView* view, KeyMap* keys, QWidget* screen,
                         QObject* parent)
    : QObject(parent), m_model(model), m_view(view), m_screen(screen) {
    connect(keys->action(KeyMap::Command::Print), &QAction::triggered, this,
            &ScreenPrint::printScreen);
}

std::unique_ptr<ScreenDocument> ScreenPrint::document() const {
    if (!m_model)
        return nullptr;
    const QString& text = m_model->terminalContent();
    qsizetype from = 0;
    qsizetype to = text.size();
    if (m_view) {
        if (const auto selection = m_view->selection(); selection) {
            const qsizetype a = std::clamp<qsizetype>(selection->first, 0, text.size());
            const qsizetype b = std::clamp<qsizetype>(selection->second, 0, text.size());
            if (a != b) {
                from = std::min(a, b);
                to = std::max(a, b);
            }
        }
    }
    // The whole lines around the range, so they are coloured as on the screen;
    // a copy, since the text goes on changing while the preview is open.
    const qsizetype lineStart = m_model->buffer().lineAround(from).start;
    const qsizetype lineEnd = m_model->buffer().lineAround(to).end;
    // Only the session's tag: a whole id on paper is all the gateway needs to
    // run a command.
    ScreenDocument::Header header{m_model->accountLabel(),
                                  sessionTag(m_model->sessionId().value_or(QString())),
                                  QDateTime::currentDateTime()};
    return std::make_unique<ScreenDocument>(text.mid(lineStart, lineEnd - lineStart),
                                            std::move(header), from - lineStart, to - lineStart);
}

PrintPreview* ScreenPrint::preview() const {
    return m_preview;
}

void ScreenPrint::printScreen() {
    if (!m_screen || m_preview)
        return;
    std::shared_ptr<const ScreenDocument> document = this->document();
    if (!document)
        return;
    // The preview lays out only the pages in sight; the text is the one of
    // the moment Ctrl+P was pressed.
    auto* dialog = new PrintPreview(std::move(document), m_screen->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_preview = dialog;
    dialog->resize(m_screen->window()->size() * 9 / 10);
    // Not exec(): the screen goes on taking answers while the preview is open.
    dialog->open();
}
