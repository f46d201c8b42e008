#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

#include "main/provider_scope.h"

class PageStack;
class TerminalScreen;

// The root view: the shared-model scope around the page stack whose home page
// is the terminal screen.
class OrvexApp : public QWidget {
    Q_OBJECT

public:
    // Without a factory the one TerminalProvider is built with its defaults.
    explicit OrvexApp(ProviderScope::Factory factory = {}, QWidget* parent = nullptr);
    ~OrvexApp() override;

    ProviderScope* scope() const { return m_scope; }
    PageStack* pages() const { return m_pages; }
    TerminalScreen* homeScreen() const { return m_home; }

    // The window is closing: a live gateway session is disconnected, silently,
    // and `done` runs once that has finished or `limit` has passed, whichever
    // comes first; at once without a session. Never after this object is gone.
    void closeSession(std::chrono::milliseconds limit, std::function<void()> done);

private:
    ProviderScope* m_scope = nullptr;
    PageStack* m_pages = nullptr;
    TerminalScreen* m_home = nullptr;
};
