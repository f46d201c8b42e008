#pragma once

#include "engine/engine_project.h"

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLibrary;
class QWidget;
class Engine;

// Handed to a plugin's registration function; lets the plugin reach the app.
class PluginRegistrar {
public:
    PluginRegistrar(Engine* engine, std::string pluginName);
    const std::string& pluginName() const { return m_pluginName; }
    // An exported function of the loaded app library, or null.
    void* resolveAppSymbol(const char* name) const;

private:
    Engine* m_engine;
    std::string m_pluginName;
};

// The UI engine: loads the app library from the project's data folder, runs its
// entry point and keeps the root view it hands back.
class Engine {
public:
    explicit Engine(EngineProject project);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the app and runs its entry point, which builds the root view
    // inside `parent`; false when either fails.
    bool run(QWidget* parent = nullptr);
    QWidget* rootView() const;

    PluginRegistrar* registrarForPlugin(const std::string& name);
    void* resolveAppSymbol(const char* name) const;

    // Runs `callback` once, after the next frame of the root view has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    void frameDrawn();

    // Fonts installed or removed while running: refresh what the app draws with.
    void reloadSystemFonts();

    // The engine's logging follows a console attached after start.
    static void resyncOutputStreams();

    const EngineProject& project() const { return m_project; }

private:
    EngineProject m_project;
    std::unique_ptr<QLibrary> m_library;
    QPointer<QWidget> m_rootView;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::function<void()> m_nextFrame;
};
