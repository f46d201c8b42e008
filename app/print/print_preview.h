#pragma once

#include <QDialog>
#include <QPointer>
#include <QPrinter>
#include <memory>

class PreviewPages;
class QLabel;
class QMessageBox;
class QPainter;
class QPushButton;
class ScreenDocument;

// The print preview of a screen document: its pages drawn as they come into
// sight, the page count, and printing through the system's print dialog. A
// long print asks first, and goes out a few pages at a time so the window
// keeps answering.
class PrintPreview : public QDialog {
    Q_OBJECT

public:
    // Above this many pages a print asks before it starts.
    static constexpr int askAbovePages = 200;

    PrintPreview(std::shared_ptr<const ScreenDocument> document, QWidget* parent = nullptr);
    ~PrintPreview() override;

    PreviewPages* pages() const { return m_pages; }
    QPrinter* printer() { return &m_printer; }
    // Opens the system's print dialog; what it accepts is printed.
    void requestPrint();
    // Prints to the printer as it is set up: a print of more than
    // askAbovePages pages asks first, without waiting for the answer.
    void confirmAndPrint();
    // The question shown, if any.
    QMessageBox* question() const;
    bool isPrinting() const { return m_painter != nullptr; }

signals:
    // A print has ended: the pages it painted.
    void printed(int pages);

private:
    void startPrinting(int first, int last);
    void printSome();
    void finishPrinting();
    void showCount();

    std::shared_ptr<const ScreenDocument> m_document;
    QPrinter m_printer{QPrinter::HighResolution};
    PreviewPages* m_pages = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_print = nullptr;
    QPointer<QMessageBox> m_question;
    std::unique_ptr<QPainter> m_painter;
    int m_next = 0;
    int m_first = 0;
    int m_last = 0;
};
