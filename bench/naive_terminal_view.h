/*
 * Paints a terminal model's text from one QTextLayout that is kept between paints. The model's
 * change signal rebuilds the layout and the caret position together, while scrolling and selecting
 * only store values and request a repaint. Painting reads that stored state and never asks the
 * model, so the layout must exist before the first paint; the constructor sees to that.
 */
#pragma once

// A reference view for the benchmark: on every change of the model it colours
// the whole text again and lays all of it out as one block, the way a view
// without a line index or caches works. It draws what is in sight.

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <memory>

#include "providers/terminal_provider.h"
#include "view/terminal_highlighter.h"

class NaiveTerminalView : public QWidget {
public:
    explicit NaiveTerminalView(TerminalProvider* model) : m_model(model) {
        // Qt no longer clears the background with this set, so paintEvent must fill the whole
        // exposed rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(model, &TerminalProvider::changed, this, [this] { relayout(); });
        relayout();
    }

    void setScroll(qreal y) {
        m_scroll = y;
        update();
    }
    void setSelection(qsizetype start, qsizetype end) {
        // The ends may come in either order: 9 and 4 are stored as 4 and 9, painted as 5
        // characters from 4. Equal ends paint no selection.
        m_selectionStart = std::min(start, end);
        m_selectionEnd = std::max(start, end);
        update();
    }
    QPointF caret() const { return m_caret; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor::fromRgba(TerminalStyles::background));
        // A 12 pixel margin, moved up by the scroll: at scroll 40 the text starts at y = -28.
        const QPointF origin(12, 12 - m_scroll);
        QList<QTextLayout::FormatRange> selections;
        if (m_selectionEnd > m_selectionStart) {
            QTextCharFormat format;
            format.setBackground(QColor::fromRgba(TerminalStyles::selection));
            selections.append(
                {int(m_selectionStart), int(m_selectionEnd - m_selectionStart), format});
        }
        m_layout->draw(&painter, origin, selections, QRectF(event->rect()));
        painter.fillRect(QRectF(origin + m_caret, QSizeF(2, 18)),
                         QColor::fromRgba(TerminalStyles::cursorBar));
    }

private:
    void relayout() {
        const QString& text = m_model->terminalContent();
        const QList<StyledRun> runs = terminal_highlighter::buildTextSpan(text);
        QList<QTextLayout::FormatRange> formats;
        int offset = 0;
        for (const StyledRun& run : runs) {
            if (run.style != TerminalRunStyle::Separator) {
                formats.append({offset, int(run.text.size()), TerminalStyles::format(run.style)});
            }
            // Separators get no format but still count, or later formats would shift: after runs
            // of 5 and 1, the next starts at 6.
            offset += int(run.text.size());
        }
        QString shown = text;
        // QTextLayout breaks lines at LineSeparator, not at a line feed. Swapping one character
        // for one keeps format, selection and cursor offsets valid.
        shown.replace(u'\n', QChar::LineSeparator);
        m_layout = std::make_unique<QTextLayout>(shown, TerminalStyles::baseFont());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        m_layout->setTextOption(option);
        m_layout->setFormats(formats);
        m_layout->beginLayout();
        for (int line = 0;; ++line) {
            QTextLine textLine = m_layout->createLine();
            if (!textLine.isValid()) {
                break;
            }
            textLine.setLineWidth(1.0e6);
            textLine.setPosition(QPointF(0, line * TerminalStyles::lineHeight));
        }
        m_layout->endLayout();
        const int cursor = int(std::clamp<qsizetype>(m_model->cursorOffset(), 0, text.size()));
        const QTextLine caretLine = m_layout->lineForTextPosition(cursor);
        m_caret = caretLine.isValid()
                      ? QPointF(caretLine.cursorToX(cursor), caretLine.position().y())
                      : QPointF();
        update();
    }

    TerminalProvider* m_model;
    std::unique_ptr<QTextLayout> m_layout;
    // In layout coordinates, without margin or scroll; paintEvent adds the origin.
    QPointF m_caret;
    qreal m_scroll = 0;
    qsizetype m_selectionStart = 0;
    qsizetype m_selectionEnd = 0;
};
