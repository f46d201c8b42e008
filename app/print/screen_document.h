#pragma once

// The printed form of screen text: pages of the terminal's monospaced font,
// black on white, long lines wrapped, links underlined and flight codes bold,
// each page with a header (account, session, print time) and "page n of m".

#include <QCoreApplication>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

class ScreenDocument {
    Q_DECLARE_TR_FUNCTIONS(ScreenDocument)

public:
    // What every page's header names.
    struct Header {
        QString account;
        QString session;
        QDateTime printedAt;
    };

    // The text of `lines` within [from, to) is printed; `lines` holds whole
    // lines around it, so a selection that starts inside a line is coloured
    // as that line is on the screen. `to` < 0: to the end.
    ScreenDocument(QString lines, Header header, qsizetype from = 0, qsizetype to = -1);
    ~ScreenDocument();
    ScreenDocument(const ScreenDocument&) = delete;
    ScreenDocument& operator=(const ScreenDocument&) = delete;

    // Paints the pages onto `printer` (those of its page range, if one was
    // chosen); the number of pages the document has.
    int print(QPrinter* printer) const;
    // The pages `device` would get, without painting. Found by a pass over the
    // lines' lengths: only a line that may wrap or mixes in other scripts is
    // laid out for it.
    int pageCount(QPagedPaintDevice* device) const;
    // Paints page `page` (from 1) on `painter`, in `device`'s coordinates,
    // laying out only that page's lines.
    void paintPage(QPainter& painter, QPagedPaintDevice* device, int page) const;
    // Lines laid out so far, for counting pages and for painting them.
    qsizetype linesLaidOut() const { return m_linesLaidOut; }

    QString headerText() const;
    static QString footerText(int page, int pages);
    // The text the pages hold, and its lines as printed.
    QString printedText() const;
    qsizetype lineCount() const { return qsizetype(m_printed.size()); }
    // How printed line `line` looks: black throughout, links underlined,
    // flight codes bold; positions within the printed part of the line.
    QList<QTextLayout::FormatRange> formats(qsizetype line) const;

    static constexpr qreal bodyPointSize = 9;
    static constexpr qreal marginPointSize = 8;

private:
    // Where a page begins: the `part`-th wrapped piece of printed line `line`.
    struct Row {
        qsizetype line = 0;
        int part = 0;
    };
    // The page starts for one page geometry; counted once per geometry.
    struct Pages {
        QSizeF size;
        qreal dpi = 0;
        std::vector<Row> starts;
    };
    struct Line {
        qsizetype start = 0;  // in m_lines
        qsizetype length = 0; // in m_lines
        qsizetype from = 0;   // printed part, relative to start
        qsizetype to = 0;
    };

    const std::vector<Row>& pages(QPagedPaintDevice* device) const;
    // The printed part of `line` laid out to `width`; nothing drawn yet.
    void layOut(QTextLayout& layout, qsizetype line, qreal width) const;
    // The line fits one row of `columns` in the body font's own glyphs.
    bool isPlainRow(qsizetype line, qsizetype columns) const;
    void paintMargins(QPainter& painter, QPaintDevice* device, const QRectF& area, int page,
                      int pages) const;

    QString m_lines;
    std::vector<Line> m_printed;
    Header m_header;
    QFont m_bodyFont;
    QFont m_marginFont;
    mutable Pages m_pages;
    mutable qsizetype m_linesLaidOut = 0;
};
