#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "main/provider_scope.h"

class DebouncedPreferencesStore;
class PageStack;
class ShutdownPath;
class TerminalProvider;
class TerminalScreen;

// The root view: the page stack whose home page is the terminal screen, the
// app's one settings writer, and the one path by which the app ends.
class OrvexApp : public QWidget {
    Q_OBJECT

public:
    // Builds the session model (tests and tools pass their own).
    using ModelFactory = std::function<std::unique_ptr<TerminalProvider>()>;

    // Without a factory the model talks to the built-in gateway and stores
    // through `preferences`, the app's one settings writer; without a writer
    // the app makes one in front of the platform store.
    explicit OrvexApp(ModelFactory factory = {},
                      std::shared_ptr<DebouncedPreferencesStore> preferences = {},
                      QWidget* parent = nullptr);
    ~OrvexApp() override;

    ProviderScope* scope() const { return m_scope; }
    PageStack* pages() const { return m_pages; }
    TerminalScreen* homeScreen() const { return m_home; }
    DebouncedPreferencesStore* preferences() const { return m_preferences.get(); }
    ShutdownPath* shutdownPath() const { return m_shutdown; }

    // The program is ending (window closed, SIGTERM, SIGINT): pending settings
    // are written, a running connect is waited for, a live gateway session is
    // disconnected, and `done` runs once that has finished or `limit` has
    // passed, whichever comes first; at once without a session. Never after
    // this object is gone.
    void closeSession(std::chrono::milliseconds limit, std::function<void()> done);

private:
    std::shared_ptr<DebouncedPreferencesStore> m_preferences;
    ProviderScope* m_scope = nullptr;
    PageStack* m_pages = nullptr;
    TerminalScreen* m_home = nullptr;
    ShutdownPath* m_shutdown = nullptr;
};
