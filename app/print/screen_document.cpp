#include "print/screen_document.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>

#include "style/fonts.h"
#include "view/terminal_highlighter.h"

namespace {

// Space between the header, the body and the footer, in points.
constexpr qreal kMarginGap = 6;

QFont pointFont(qreal points, QFont::Weight weight = QFont::Normal) {
    QFont font = Fonts::terminalFont(13, weight);
    font.setPointSizeF(points);
    return font;
}

// Device pixels of `points` on `device`.
qreal pixels(QPaintDevice* device, qreal points) {
    return points * device->logicalDpiY() / 72.0;
}

// The area of a page that may be painted, in the painter's coordinates.
QRectF pageArea(QPagedPaintDevice* device) {
    return QRectF(0, 0, device->width(), device->height());
}

// How the highlighter's colours become print-safe: everything black, links
// underlined, flight codes bold.
QTextCharFormat printFormat(TerminalRunStyle style) {
    QTextCharFormat format;
    format.setForeground(Qt::black);
    if (style == TerminalRunStyle::Link)
        format.setFontUnderline(true);
    if (style == TerminalRunStyle::HighlightedCode)
        format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

ScreenDocument::ScreenDocument(QString lines, Header header, qsizetype from, qsizetype to)
    : m_lines(std::move(lines)), m_header(std::move(header)), m_bodyFont(pointFont(bodyPointSize)),
      m_marginFont(pointFont(marginPointSize)) {
    from = std::clamp<qsizetype>(from, 0, m_lines.size());
    to = to < 0 ? m_lines.size() : std::clamp<qsizetype>(to, from, m_lines.size());
    qsizetype start = 0;
    while (start <= m_lines.size()) {
        qsizetype end = m_lines.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = m_lines.size();
        // Lines wholly outside the range are not printed; a range ending right
        // behind a line feed does not print the empty start of the next line.
        const bool inside = end >= from && start <= to && !(start == to && start > from);
        if (inside) {
            m_printed.push_back(
                Line{start, end - start, std::max(from, start) - start, std::min(to, end) - start});
        }
        start = end + 1;
    }
}

ScreenDocument::~ScreenDocument() = default;

QString ScreenDocument::headerText() const {
    const QString account = m_header.account.isEmpty() ? tr("无") : m_header.account;
    const QString session = m_header.session.isEmpty() ? tr("未连接") : m_header.session;
    return tr("账户：%1    会话：%2    打印时间：%3")
        .arg(account, session, m_header.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString ScreenDocument::footerText(int page, int pages) {
    return tr("第 %1 页，共 %2 页").arg(page).arg(pages);
}

QString ScreenDocument::printedText() const {
    QStringList lines;
    for (const Line& line : m_printed)
        lines.append(m_lines.mid(line.start + line.from, line.to - line.from));
    return lines.join(QLatin1Char('\n'));
}

QList<QTextLayout::FormatRange> ScreenDocument::formats(qsizetype index) const {
    QList<QTextLayout::FormatRange> ranges;
    if (index < 0 || index >= lineCount())
        return ranges;
    const Line& line = m_printed[std::size_t(index)];
    // The rules see the whole line, as on the screen; the pieces outside the
    // printed part are cut off.
    const QStringView whole = QStringView(m_lines).mid(line.start, line.length);
    for (const RunSpan& span : terminal_highlighter::highlightLineSpans(whole)) {
        const qsizetype start = std::max<qsizetype>(span.start, line.from);
        const qsizetype end = std::min<qsizetype>(span.start + span.length, line.to);
        if (start >= end)
            continue;
        ranges.append({int(start - line.from), int(end - start), printFormat(span.style)});
    }
    return ranges;
}

void ScreenDocument::layOut(QTextLayout& layout, qsizetype index, qreal width) const {
    const Line& line = m_printed[std::size_t(index)];
    const QString text = m_lines.mid(line.start + line.from, line.to - line.from);
    // The layout was made with the body font on the printer's device.
    layout.setText(text);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats(index));
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout.endLayout();
}

std::vector<ScreenDocument::Page> ScreenDocument::paginate(QPagedPaintDevice* device) const {
    const QRectF area = pageArea(device);
    const qreal margin = QFontMetricsF(m_marginFont, device).height() + pixels(device, kMarginGap);
    const qreal bodyHeight = std::max<qreal>(1, area.height() - 2 * margin);
    std::vector<Page> pages(1);
    qreal used = 0;
    for (qsizetype index = 0; index < qsizetype(m_printed.size()); ++index) {
        QTextLayout layout(QString(), m_bodyFont, device);
        layOut(layout, index, area.width());
        for (int part = 0; part < layout.lineCount(); ++part) {
            const qreal height = layout.lineAt(part).height();
            // A page holds at least one row, however tall.
            if (used + height > bodyHeight && !pages.back().empty()) {
                pages.emplace_back();
                used = 0;
            }
            pages.back().push_back(Row{index, part});
            used += height;
        }
    }
    return pages;
}

int ScreenDocument::pageCount(QPagedPaintDevice* device) const {
    return int(paginate(device).size());
}

void ScreenDocument::paintMargins(QPainter& painter, const QRectF& area, int page,
                                  int pages) const {
    painter.setFont(m_marginFont);
    painter.setPen(Qt::black);
    const qreal height = QFontMetricsF(m_marginFont, painter.device()).height();
    const QRectF top(area.left(), area.top(), area.width(), height);
    painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(m_marginFont, painter.device())
                         .elidedText(headerText(), Qt::ElideRight, area.width()));
    const qreal rule = top.bottom() + pixels(painter.device(), kMarginGap) / 2;
    painter.drawLine(QPointF(area.left(), rule), QPointF(area.right(), rule));
    const QRectF bottom(area.left(), area.bottom() - height, area.width(), height);
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     footerText(page, pages));
}

int ScreenDocument::print(QPrinter* printer) const {
    const std::vector<Page> pages = paginate(printer);
    const int count = int(pages.size());
    // A range chosen in the print dialog; none prints every page.
    const int first = printer->fromPage() > 0 ? std::max(1, printer->fromPage()) : 1;
    const int last = printer->toPage() > 0 ? std::min(count, printer->toPage()) : count;
    QPainter painter;
    if (first > last || !painter.begin(printer))
        return count;
    const QRectF area = pageArea(printer);
    const qreal margin =
        QFontMetricsF(m_marginFont, printer).height() + pixels(printer, kMarginGap);
    QTextLayout layout(QString(), m_bodyFont, printer);
    qsizetype laidOut = -1;
    for (int number = first; number <= last; ++number) {
        if (number > first)
            printer->newPage();
        paintMargins(painter, area, number, count);
        qreal y = area.top() + margin;
        for (const Row& row : pages[std::size_t(number - 1)]) {
            if (row.line != laidOut) {
                layOut(layout, row.line, area.width());
                laidOut = row.line;
            }
            const QTextLine line = layout.lineAt(row.part);
            painter.setPen(Qt::black);
            line.draw(&painter, QPointF(area.left(), y - line.y()));
            y += line.height();
        }
    }
    painter.end();
    return count;
}
