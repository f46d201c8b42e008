#pragma once

// An input method's composition in progress: its text with the input
// method's formats, laid out like a terminal line to be drawn at the cursor.
// The session model never sees it; only the commit reaches the model.

#include <QFont>
#include <QInputMethodEvent>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>

class QTextLayout;

class TerminalPreedit {
public:
    TerminalPreedit();
    ~TerminalPreedit();

    // Takes a new composition, laid out in `font` with its baseline at
    // `baseline` of a row; an empty text ends it. False when there was none
    // and none starts.
    bool set(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes,
             const QFont& font, qreal baseline);
    // The same composition laid out again, at another font size.
    void relayout(const QFont& font, qreal baseline);

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    // Null while nothing is composed.
    const QTextLayout* layout() const { return m_layout.get(); }
    // The input method's cursor in the composition; -1 when it hides it.
    int cursor() const { return m_cursor; }

    // How far the text an input method is told of reaches on each side of
    // the cursor, so that a very long line is not copied on every key.
    static constexpr qsizetype surroundingReach = 1024;
    // The part of the cursor's line an input method is told of: the line cut
    // to `reach` code units on each side of `cursor`, never inside a
    // surrogate pair. Found by looking within that reach only.
    struct Surrounding {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    static Surrounding surrounding(QStringView text, qsizetype cursor,
                                   qsizetype reach = surroundingReach);
    // What an input method is told of the text around `cursor`: the
    // surrounding text, the cursor's place in it, and no selection. Invalid
    // for a query about anything else.
    static QVariant textQuery(Qt::InputMethodQuery query, QStringView text, qsizetype cursor,
                              qsizetype reach = surroundingReach);

private:
    QString m_text;
    QList<QInputMethodEvent::Attribute> m_attributes;
    std::unique_ptr<QTextLayout> m_layout;
    int m_cursor = -1;
};
