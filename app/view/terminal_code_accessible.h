#pragma once

// One link or actionable code of the terminal text as assistive technology
// sees it: a link whose name says what pressing it does ("舱位 Y，4 座，
// 订座"), pressable through the action interface. It stands for the run at
// its place in the text; a press finds that run again, so it never acts on
// text that has changed under it.

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class TerminalView;

class TerminalCodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The run that starts at `runStart` (an offset in the text) of `view`.
    TerminalCodeAccessible(TerminalView* view, qsizetype runStart);

    qsizetype runStart() const { return m_runStart; }

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<TerminalView> m_view;
    qsizetype m_runStart;
};
