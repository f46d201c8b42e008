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
        QString text; // a removed text is gone: blanks of its length stand in
    };
    // What `edits` (oldest first) did, for the text they ended in.
    static QList<Change> changes(const QList<TerminalProvider::TextEdit>& edits, QStringView text);

private:
    void onModelChanged();
    void onSelectionChanged();

    TerminalView* m_view;
    QPointer<TerminalProvider> m_model;
    quint64 m_revision = 0;
    qsizetype m_length = 0;
    qsizetype m_cursor = 0;
};
