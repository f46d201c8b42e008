#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class TerminalProvider;

// The shared-model scope: holds the one TerminalProvider and creates it the
// first time a screen below it asks for it.
class ProviderScope : public QWidget {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<TerminalProvider>()>;

    // Without a factory the model is built with its no-argument constructor.
    explicit ProviderScope(Factory factory = {}, QWidget* parent = nullptr);
    ~ProviderScope() override;

    TerminalProvider* provider();
    // The model if a screen has asked for it already; never creates it.
    TerminalProvider* existingProvider() const { return m_provider.get(); }
    // The model of the nearest scope above `widget`, created on first use; null
    // when `widget` lies in no scope.
    static TerminalProvider* of(const QWidget* widget);

    // The content below the scope (fills it).
    void setChild(QWidget* child);

private:
    Factory m_factory;
    std::unique_ptr<TerminalProvider> m_provider;
};
