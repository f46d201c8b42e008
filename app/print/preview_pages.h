#pragma once

#include <QAbstractScrollArea>
#include <memory>

class QPrinter;
class ScreenDocument;

// The pages of a document one under the other, as wide as the view: only the
// pages in sight are laid out and painted, so a long document opens at once.
class PreviewPages : public QAbstractScrollArea {
    Q_OBJECT

public:
    PreviewPages(std::shared_ptr<const ScreenDocument> document, QPrinter* printer,
                 QWidget* parent = nullptr);

    int pageCount() const { return m_pageCount; }
    // The page at the top of the view (from 1).
    int currentPage() const;
    // Counts the pages again, after the page setup changed.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF pageSize() const; // in view pixels
    qreal pitch() const;     // a page and the gap below it
    void updateScrollBars();

    std::shared_ptr<const ScreenDocument> m_document;
    QPrinter* m_printer;
    int m_pageCount = 0;
};
