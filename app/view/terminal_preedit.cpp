/*
 * Keeps an input method's composition as one unbroken laid-out line and answers its questions
 * about the text around the cursor. set() replaces text, attributes, cursor and layout together,
 * so there is a layout only while the text is not empty; relayout() sends the stored composition
 * through it again. The static queries work on the text they are given and use none of that state.
 */
#include "view/terminal_preedit.h"

#include <QTextLayout>
#include <algorithm>
#include <limits>

#include "view/terminal_highlighter.h"

// Defined here, where QTextLayout is a complete type: the header only declares it, and the
// unique_ptr needs the whole type to delete it.
TerminalPreedit::TerminalPreedit() = default;
TerminalPreedit::~TerminalPreedit() = default;

bool TerminalPreedit::set(const QString& text,
                          const QList<QInputMethodEvent::Attribute>& attributes, const QFont& font,
                          qreal baseline) {
    if (text.isEmpty() && m_text.isEmpty())
        return false;
    m_text = text;
    m_attributes = attributes;
    m_cursor = -1;
    m_layout.reset();
    if (text.isEmpty())
        return true;
    QTextCharFormat base = TerminalStyles::format(TerminalRunStyle::Base);
    base.setFontUnderline(true);
    // The underlined base covers the whole text and comes first, so the input method's own formats
    // apply on top of it.
    QList<QTextLayout::FormatRange> formats{{0, int(text.size()), base}};
    // Without a cursor attribute the cursor stands at the end; one of length 0 hides it.
    m_cursor = int(text.size());
    for (const QInputMethodEvent::Attribute& attribute : attributes) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid() && attribute.length > 0)
                formats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            m_cursor = attribute.length > 0
                           ? int(std::clamp<qsizetype>(attribute.start, 0, text.size()))
                           : -1;
        }
    }
    m_layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    m_layout->beginLayout();
    QTextLine line = m_layout->createLine();
    line.setLineWidth(std::numeric_limits<int>::max() / 4);
    line.setPosition(QPointF(0, baseline - line.ascent()));
    m_layout->endLayout();
    return true;
}

void TerminalPreedit::relayout(const QFont& font, qreal baseline) {
    // Copies, because set() overwrites the members its arguments would otherwise refer to.
    if (!m_text.isEmpty())
        set(QString(m_text), QList(m_attributes), font, baseline);
}

// In "ab\ncdef" with the cursor at 5 and enough reach, the result is 3 to 7. If no line feed is
// within reach, the search gives -1 and the start is the window's own.
TerminalPreedit::Surrounding TerminalPreedit::surrounding(QStringView text, qsizetype cursor,
                                                          qsizetype reach) {
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    const qsizetype windowStart = std::max<qsizetype>(0, cursor - reach);
    qsizetype start =
        windowStart + text.mid(windowStart, cursor - windowStart).lastIndexOf(u'\n') + 1;
    // The cut fell inside a surrogate pair: the half is left out, as it is at the end below.
    if (start > 0 && start < cursor && text[start].isLowSurrogate())
        ++start;
    const QStringView after = text.mid(cursor, reach);
    qsizetype end = after.indexOf(u'\n');
    end = cursor + (end < 0 ? after.size() : end);
    if (end > cursor && end < text.size() && text[end - 1].isHighSurrogate())
        --end;
    return {start, end};
}

QVariant TerminalPreedit::textQuery(Qt::InputMethodQuery query, QStringView text, qsizetype cursor,
                                    qsizetype reach) {
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    const auto [start, end] = surrounding(text, cursor, reach);
    // Counted from the start of the cut text, to match what ImSurroundingText returns; only
    // ImAbsolutePosition counts from the start of the whole text.
    const int column = int(cursor - start);
    switch (query) {
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return column;
    case Qt::ImAbsolutePosition:
        return cursor;
    case Qt::ImSurroundingText:
        return text.mid(start, end - start).toString();
    case Qt::ImTextBeforeCursor:
        return text.mid(start, column).toString();
    case Qt::ImTextAfterCursor:
        return text.mid(cursor, end - cursor).toString();
    case Qt::ImCurrentSelection:
        return QString();
    default:
        return {};
    }
}
