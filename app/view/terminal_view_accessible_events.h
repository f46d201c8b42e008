#pragma once

// Tells assistive technology what changed in the terminal view: inserted and
// removed text from the buffer's edit journal, caret moves and selection
// changes. Lives as a child of the view once an assistive
// technology has asked for the view's interface.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "text/terminal_buffer.h"

class TerminalTextSource;
class TerminalView;

class TerminalViewAccessibleEvents : public QObject {
    Q_OBJECT

public:
    explicit TerminalViewAccessibleEvents(TerminalView* view);

    // The notifier of `view`, made on first use.
    static TerminalViewAccessibleEvents* attach(TerminalView* view);

    // One removal or insertion as a reader hears it, at its position at that step.
    struct Change {
        bool inserted = false;
        qsizetype position = 0;
        // The text removed or inserted; where it is no longer known, blanks
        // of its length stand in, so a reader keeps its offsets.
        QString text;
    };
    // A stretch of the text as it was before the edits, where the text they
    // removed can still be read.
    struct Excerpt {
        qsizetype start = 0;
        QString text;
    };
    // What `edits` (oldest first) did, for the text they ended in; removed
    // text is read from `before`. A removal that cuts into text inserted in
    // the same batch is heard merged with it, as the part that stayed.
    static QList<Change> changes(const QList<TerminalBuffer::Edit>& edits, QStringView text,
                                 Excerpt before);
    static QList<Change> changes(const QList<TerminalBuffer::Edit>& edits, QStringView text);
    // The excerpt kept between edits: the text around the cursor, where
    // Backspace, Delete and overwrite remove it.
    static Excerpt excerptAround(QStringView text, qsizetype cursor);

private:
    void onModelChanged();
    void onSelectionChanged();

    TerminalView* m_view;
    QPointer<const TerminalTextSource> m_source;
    quint64 m_revision = 0;
    qsizetype m_length = 0;
    // Where the caret was last announced, carried along by the text's edits:
    // text written before it moves it without a move of its own, while the
    // caret going over typed text, or anywhere else, is a move.
    TerminalBuffer::Mark m_caret;
    Excerpt m_excerpt; // of the text at m_revision
};
