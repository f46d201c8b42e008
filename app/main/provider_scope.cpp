/*
 * Gives the widgets below it a TerminalProvider, which of() finds by walking up the parent chain.
 * A borrowed model wins over an owned one; otherwise the first request builds the model and keeps
 * it for later ones.
 */
#include "main/provider_scope.h"

#include <QVBoxLayout>

#include "providers/terminal_provider.h"

ProviderScope::ProviderScope(Factory factory, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ProviderScope::ProviderScope(TerminalProvider* model, QWidget* parent)
    : ProviderScope(Factory{}, parent) {
    m_borrowed = model;
}

// The screens below are children and go first; the model outlives them.
ProviderScope::~ProviderScope() {
    // Left to ~QWidget, the children would outlive m_provider, since members go before the base
    // class. Direct children suffice, as each deletes its own subtree.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

TerminalProvider* ProviderScope::provider() {
    if (m_borrowed)
        return m_borrowed;
    if (!m_provider)
        m_provider = m_factory ? m_factory() : std::make_unique<TerminalProvider>();
    return m_provider.get();
}

TerminalProvider* ProviderScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<ProviderScope*>(const_cast<QWidget*>(w)))
            return scope->provider();
    }
    return nullptr;
}

void ProviderScope::setChild(QWidget* child) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    // Taking index 0 until nothing is left empties the layout; a child passed in again is kept and
    // re-added below.
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* old = item->widget(); old && old != child)
            old->deleteLater();
        delete item;
    }
    if (child)
        box->addWidget(child);
}
