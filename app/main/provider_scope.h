#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class TerminalProvider;

// The shared-model scope: holds a TerminalProvider for the widgets below it
// that still look their model up. A Workspace puts its screen in one that
// only points to the workspace's model; on its own, it creates the model the
// first time a widget below asks for it.
class ProviderScope : public QWidget {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<TerminalProvider>()>;

    // Without a factory the model is built with its no-argument constructor.
    explicit ProviderScope(Factory factory = {}, QWidget* parent = nullptr);
    // Points to `model`, owned elsewhere, which must outlive the scope.
    ProviderScope(TerminalProvider* model, QWidget* parent);
    ~ProviderScope() override;

    TerminalProvider* provider();
    // The model if a screen has asked for it already; never creates it.
    TerminalProvider* existingProvider() const {
        return m_borrowed ? m_borrowed : m_provider.get();
    }
    // The model of the nearest scope above `widget`, created on first use; null
    // when `widget` lies in no scope.
    static TerminalProvider* of(const QWidget* widget);

    // The content below the scope (fills it).
    void setChild(QWidget* child);

private:
    Factory m_factory;
    std::unique_ptr<TerminalProvider> m_provider;
    TerminalProvider* m_borrowed = nullptr;
};
