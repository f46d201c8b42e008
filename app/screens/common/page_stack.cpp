/*
 * Treats a QStackedWidget as a stack whose last index is the page on top: push appends and shows a
 * page, pop takes the last one off and emits popped() once the page below is current.
 */
#include "screens/common/page_stack.h"

#include <QAction>
#include <QKeySequence>

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {
    // Alt+Left and the Back key leave a pushed page.
    auto* back = new QAction(this);
    back->setShortcuts({QKeySequence(Qt::Key_Back), QKeySequence::Back});
    back->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QAction::triggered, this, &PageStack::pop);
    addAction(back);
}

void PageStack::push(QWidget* page) {
    if (!page)
        return;
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
}

void PageStack::pop() {
    if (count() <= 1)
        return;
    QWidget* top = widget(count() - 1);
    removeWidget(top);
    setCurrentIndex(count() - 1);
    top->hide();
    // Deletion waits for the event loop, since pop can be running inside an event of this very
    // page.
    top->deleteLater();
    emit popped();
}

PageStack* PageStack::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(const_cast<QWidget*>(w)))
            return stack;
    }
    return nullptr;
}
