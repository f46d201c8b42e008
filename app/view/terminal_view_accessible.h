#pragma once

// What assistive technology sees of the terminal view: a terminal whose text
// is the session model's screen text, with its caret, selection and
// character positions, and the events for text and caret changes.

#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

class TerminalView;
class TerminalViewAccessibleEvents;

class TerminalViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TerminalViewAccessible(TerminalView* view);
    ~TerminalViewAccessible() override;

    // Registers the factory that gives every TerminalView this interface.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    // Beside the widget's own children: the links and codes in sight.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TerminalView* view() const;
    // The interfaces of the codes in sight now, kept by their place in the
    // text so a reader sees the same object while the code stays.
    const std::vector<QAccessible::Id>& codes() const;
    QStringView content() const;

    mutable std::vector<QAccessible::Id> m_codes;
};
