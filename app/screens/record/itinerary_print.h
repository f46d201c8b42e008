#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class Itinerary;
class QPrintPreviewDialog;
class QWidget;
class ScreenDocument;
class TerminalProvider;

// Prints an itinerary through the same preview and page layout as the screen.
class ItineraryPrint : public QObject {
    Q_OBJECT

public:
    ItineraryPrint(TerminalProvider* model, QWidget* owner, QObject* parent);

    // The pages of `itinerary`, with the session's header.
    std::unique_ptr<ScreenDocument> document(const Itinerary& itinerary) const;
    // Opens the preview without waiting for it; one at a time.
    void print(const Itinerary& itinerary);
    QPrintPreviewDialog* preview() const;

private:
    QPointer<TerminalProvider> m_model;
    QPointer<QWidget> m_owner;
    QPointer<QPrintPreviewDialog> m_preview;
};
