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
    // The 13 only satisfies the call; the size is replaced by the point size on the next line,
    // which scales with the device's resolution.
    QFont font = Fonts::terminalFont(13, weight);
    font.setPointSizeF(points);
    return font;
}

// Device pixels of `points` on `device`.
qreal pixels(QPaintDevice* device, qreal points) {
    // A point is 1/72 inch: at 1200 dpi, 6 points become 100 pixels.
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
    // Set even for plain runs, so no screen colour reaches the paper.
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
    // Clamped before the end of the range, which uses it as its lower bound; a reversed range thus
    // becomes an empty one at its start.
    from = std::clamp<qsizetype>(from, 0, m_lines.size());
    to = to < 0 ? m_lines.size() : std::clamp<qsizetype>(to, from, m_lines.size());
    qsizetype start = 0;
    // The bound is inclusive so that empty text, or text ending in a line feed, still yields its
    // last, empty line.
    while (start <= m_lines.size()) {
        qsizetype end = m_lines.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = m_lines.size();
        // Lines wholly outside the range are not printed; a range ending right
        // behind a line feed does not print the empty start of the next line.
        const bool inside = end >= from && start <= to && !(start == to && start > from);
        if (inside) {
            // The printed part is stored relative to the line's start. For "ab\ncd" with the range
            // 1 to 3, the first line keeps 1 to 2, which is "b", and the second is skipped. The
            // line holding the start of the range always passes, so there is at least one record.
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
    // The three values are substituted in one pass, so a "%2" inside an account name stays as it
    // is.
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
    // Spans arrive in offsets of the whole line and leave in offsets of its printed part. With a
    // part of 6 to 20, a span at 4 of length 6 is cut to 6 to 10 and returned as start 0, length
    // 4.
    for (const RunSpan& span : terminal_highlighter::highlightLineSpans(whole)) {
        const qsizetype start = std::max<qsizetype>(span.start, line.from);
        const qsizetype end = std::min<qsizetype>(span.start + span.length, line.to);
        // The span lies wholly outside the printed part, or is empty.
        if (start >= end)
            continue;
        ranges.append({int(start - line.from), int(end - start), printFormat(span.style)});
    }
    return ranges;
}

void ScreenDocument::layOut(QTextLayout& layout, qsizetype index, qreal width) const {
    ++m_linesLaidOut;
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

bool ScreenDocument::isPlainRow(qsizetype index, qsizetype columns) const {
    const Line& line = m_printed[std::size_t(index)];
    if (line.to - line.from > columns)
        return false;
    const QStringView text = QStringView(m_lines).mid(line.start + line.from, line.to - line.from);
    // Printable ASCII only: drawn in the body font itself, one column each.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

const std::vector<ScreenDocument::Row>& ScreenDocument::pages(QPagedPaintDevice* device) const {
    const QRectF area = pageArea(device);
    const qreal dpi = device->logicalDpiY();
    if (!m_pages.starts.empty() && m_pages.size == area.size() && m_pages.dpi == dpi)
        return m_pages.starts;
    const qreal margin = QFontMetricsF(m_marginFont, device).height() + pixels(device, kMarginGap);
    const qreal bodyHeight = std::max<qreal>(1, area.height() - 2 * margin);

    // A row of printable ASCII that fits the width is one row of a known
    // height in a fixed-pitch font; any other line is laid out to be counted.
    const QFontMetricsF metrics(m_bodyFont, device);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    const bool fixedPitch = advance > 0 && metrics.horizontalAdvance(QLatin1Char('i')) == advance &&
                            metrics.horizontalAdvance(QLatin1Char(' ')) == advance;
    // A little short of the width, so rounding never makes the layout wrap a
    // row that the count took as whole.
    const qsizetype columns = fixedPitch ? qsizetype((area.width() - 1) / advance) : -1;
    QTextLayout sample(QStringLiteral("M"), m_bodyFont, device);
    sample.beginLayout();
    QTextLine sampleRow = sample.createLine();
    sampleRow.setLineWidth(area.width());
    sample.endLayout();
    const qreal plainHeight = sampleRow.height();

    std::vector<Row> starts{Row{}};
    qreal used = 0;
    bool pageEmpty = true;
    const auto place = [&](qsizetype index, int part, qreal height) {
        // A page holds at least one row, however tall.
        if (used + height > bodyHeight && !pageEmpty) {
            starts.push_back(Row{index, part});
            used = 0;
        }
        used += height;
        pageEmpty = false;
    };
    QTextLayout layout(QString(), m_bodyFont, device);
    for (qsizetype index = 0; index < qsizetype(m_printed.size()); ++index) {
        if (isPlainRow(index, columns)) {
            place(index, 0, plainHeight);
            continue;
        }
        layOut(layout, index, area.width());
        for (int part = 0; part < layout.lineCount(); ++part)
            place(index, part, layout.lineAt(part).height());
    }
    m_pages = Pages{area.size(), dpi, std::move(starts)};
    return m_pages.starts;
}

int ScreenDocument::pageCount(QPagedPaintDevice* device) const {
    return int(pages(device).size());
}

void ScreenDocument::paintPage(QPainter& painter, QPagedPaintDevice* device, int page) const {
    const std::vector<Row>& starts = pages(device);
    const int count = int(starts.size());
    if (page < 1 || page > count)
        return;
    const QRectF area = pageArea(device);
    paintMargins(painter, device, area, page, count);
    const qreal margin = QFontMetricsF(m_marginFont, device).height() + pixels(device, kMarginGap);
    const Row from = starts[std::size_t(page - 1)];
    const Row to = page < count ? starts[std::size_t(page)] : Row{qsizetype(m_printed.size()), 0};
    painter.setPen(Qt::black);
    qreal y = area.top() + margin;
    QTextLayout layout(QString(), m_bodyFont, device);
    // The page ends in front of `to`; its line is laid out only if the page
    // holds some of its rows.
    const qsizetype end = to.part > 0 ? to.line + 1 : to.line;
    for (qsizetype index = from.line; index < end && index < lineCount(); ++index) {
        layOut(layout, index, area.width());
        const int first = index == from.line ? from.part : 0;
        const int last = index == to.line ? to.part : layout.lineCount();
        for (int part = first; part < last; ++part) {
            const QTextLine line = layout.lineAt(part);
            line.draw(&painter, QPointF(area.left(), y - line.y()));
            y += line.height();
        }
    }
}

void ScreenDocument::paintMargins(QPainter& painter, QPaintDevice* device, const QRectF& area,
                                  int page, int pages) const {
    // Measured and drawn at the page's resolution, whatever the painter paints
    // on: a preview draws the same page scaled onto the screen.
    QFont font = m_marginFont;
    font.setPixelSize(std::max(1, qRound(pixels(device, m_marginFont.pointSizeF()))));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    const qreal height = metrics.height();
    const QRectF top(area.left(), area.top(), area.width(), height);
    painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(headerText(), Qt::ElideRight, area.width()));
    const qreal rule = top.bottom() + pixels(device, kMarginGap) / 2;
    painter.drawLine(QPointF(area.left(), rule), QPointF(area.right(), rule));
    const QRectF bottom(area.left(), area.bottom() - height, area.width(), height);
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     footerText(page, pages));
}

int ScreenDocument::print(QPrinter* printer) const {
    const int count = pageCount(printer);
    // A range chosen in the print dialog; none prints every page.
    const int first = printer->fromPage() > 0 ? std::max(1, printer->fromPage()) : 1;
    const int last = printer->toPage() > 0 ? std::min(count, printer->toPage()) : count;
    QPainter painter;
    if (first > last || !painter.begin(printer))
        return count;
    for (int number = first; number <= last; ++number) {
        if (number > first)
            printer->newPage();
        paintPage(painter, printer, number);
    }
    painter.end();
    return count;
}
