/*
 * Turns an itinerary's plain text into printable pages and shows them in a print preview dialog.
 * document() puts the text under a header of account label, session tag and current time; print()
 * hands those pages to a dialog over the owner's window. The dialog deletes itself on close, which
 * empties m_preview and lets the next print() through.
 */
#include "screens/record/itinerary_print.h"

#include <QDateTime>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

#include "models/session_tag.h"
#include "print/screen_document.h"
#include "providers/terminal_provider.h"
#include "screens/record/itinerary.h"

ItineraryPrint::ItineraryPrint(TerminalProvider* model, QWidget* owner, QObject* parent)
    : QObject(parent), m_model(model), m_owner(owner) {}

std::unique_ptr<ScreenDocument> ItineraryPrint::document(const Itinerary& itinerary) const {
    // Only the session's tag on paper, as for the screen.
    ScreenDocument::Header header{m_model ? m_model->accountLabel() : QString(),
                                  m_model ? sessionTag(m_model->sessionId().value_or(QString()))
                                          : QString(),
                                  QDateTime::currentDateTime()};
    return std::make_unique<ScreenDocument>(itinerary.plainText(), std::move(header));
}

QPrintPreviewDialog* ItineraryPrint::preview() const {
    return m_preview;
}

void ItineraryPrint::print(const Itinerary& itinerary) {
    if (!m_owner || m_preview)
        return;
    std::shared_ptr<ScreenDocument> document = this->document(itinerary);
    auto* dialog = new QPrintPreviewDialog(m_owner->window());
    dialog->setObjectName(QStringLiteral("itineraryPrintPreview"));
    dialog->setWindowTitle(tr("打印预览"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The preview asks for painting again when its settings change, after print() has returned, so
    // the lambda shares ownership of the pages.
    connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
            [document](QPrinter* printer) { document->print(printer); });
    m_preview = dialog;
    dialog->resize(m_owner->window()->size() * 9 / 10);
    dialog->open();
}
