#pragma once

#include <QList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class AreaKeyMap;
class DebouncedPreferencesStore;
class Desk;
class PageStack;
class SessionLog;
class ShutdownPath;
class TerminalProvider;
class TerminalScreen;
class WorkAreas;
class Workspace;

// The root view: the app's work areas (one to nine) on the page stack, the
// area commands, the app's one settings writer, and the one path by which
// the app ends.
class OrvexApp : public QWidget {
    Q_OBJECT

public:
    // Builds the session model of a work area on the app's desk (tests and
    // tools pass their own).
    using ModelFactory = std::function<std::unique_ptr<TerminalProvider>(std::shared_ptr<Desk>)>;

    // Without a factory a model talks to the built-in gateway. The desk holds
    // what the areas share; without one the app makes one that stores through
    // `preferences`, the app's one settings writer (without a writer, one in
    // front of the platform store), and the platform's credential store.
    explicit OrvexApp(ModelFactory factory = {},
                      std::shared_ptr<DebouncedPreferencesStore> preferences = {},
                      std::shared_ptr<Desk> desk = {}, QWidget* parent = nullptr);
    ~OrvexApp() override;

    // In the order of the area bar.
    QList<Workspace*> workspaces() const;
    PageStack* pages() const { return m_pages; }
    // The page under all others: the work areas' host, with its bars.
    QWidget* homePage() const;
    // The screen of the area in front.
    TerminalScreen* homeScreen() const;
    WorkAreas* areas() const { return m_areas; }
    AreaKeyMap* areaKeys() const { return m_areaKeys; }
    DebouncedPreferencesStore* preferences() const { return m_preferences.get(); }
    Desk* desk() const { return m_desk.get(); }
    ShutdownPath* shutdownPath() const { return m_shutdown; }

    // The program is ending (window closed, SIGTERM, SIGINT): pending settings
    // are written, running connects are waited for, live gateway sessions are
    // disconnected, and `done` runs once that has finished or `limit` has
    // passed, whichever comes first; at once without a session. Never after
    // this object is gone.
    void closeSession(std::chrono::milliseconds limit, std::function<void()> done);

private:
    std::unique_ptr<TerminalProvider> makeModel() const;

    ModelFactory m_factory;
    std::shared_ptr<DebouncedPreferencesStore> m_preferences;
    std::shared_ptr<Desk> m_desk;
    PageStack* m_pages = nullptr;
    AreaKeyMap* m_areaKeys = nullptr;
    SessionLog* m_sessionLog = nullptr;
    WorkAreas* m_areas = nullptr;
    ShutdownPath* m_shutdown = nullptr;
};
