#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class KeyMap;
class PrintPreview;
class QWidget;
class ScreenDocument;
class TerminalProvider;
class TerminalView;

// Printing the selection, or the whole screen without one (Ctrl+P), through a
// preview from which the system's print dialog is reached.
class ScreenPrint : public QObject {
    Q_OBJECT

public:
    // Carries out the key map's print command.
    ScreenPrint(TerminalProvider* model, TerminalView* view, KeyMap* keys, QWidget* screen,
                QObject* parent);

    // The pages of what would be printed now: the selection, or the whole screen.
    std::unique_ptr<ScreenDocument> document() const;
    // Opens the print preview without waiting for it; the preview prints.
    void printScreen();
    // The preview shown, if any.
    PrintPreview* preview() const;

private:
    QPointer<TerminalProvider> m_model;
    QPointer<TerminalView> m_view;
    QPointer<QWidget> m_screen;
    QPointer<PrintPreview> m_preview;
};
