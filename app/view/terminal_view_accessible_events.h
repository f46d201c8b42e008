#pragma once

// Tells assistive technology what changed in the terminal view: inserted and
// removed text from the session model's edit journal, caret moves and
// selection changes. Lives as a child of the view once an assistive
// technology has asked for the view's interface.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "providers/terminal_provider.h"

class TerminalView;

class TerminalViewAccessibleEvents : public QObject {
    Q_OBJECT

public:
    TerminalViewAccessibleEvents(TerminalView* view, TerminalProvider* model);

    // The notifier of `view`, made on first use.
    static TerminalViewAccessibleEvents* attach(TerminalView* view, TerminalProvider* model);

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
    // text is read from `before`.
    static QList<Change> changes(const QList<TerminalProvider::TextEdit>& edits, QStringView text,
                                 Excerpt before);
    static QList<Change> changes(const QList<TerminalProvider::TextEdit>& edits, QStringView text);
    // The excerpt kept between edits: the text around the cursor, where
    // Backspace, Delete and overwrite remove it.
    static Excerpt excerptAround(QStringView text, qsizetype cursor);

private:
    void onModelChanged();
    void onSelectionChanged();

    TerminalView* m_view;
    QPointer<TerminalProvider> m_model;
    quint64 m_revision = 0;
    qsizetype m_length = 0;
    qsizetype m_cursor = 0;
    Excerpt m_excerpt; // of the text at m_revision
};
