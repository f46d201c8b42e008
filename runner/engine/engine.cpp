#include "engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibrary>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <vector>

PluginRegistrar::PluginRegistrar(Engine* engine, std::string pluginName)
    : m_engine(engine), m_pluginName(std::move(pluginName)) {}

void* PluginRegistrar::resolveAppSymbol(const char* name) const {
    return m_engine->resolveAppSymbol(name);
}

Engine::Engine(EngineProject project) : m_project(std::move(project)) {}

Engine::~Engine() {
    // The root view belongs to the view; the library must outlive it, so the
    // view controller destroys the view before the engine.
    delete m_rootView.data();
}

bool Engine::run(QWidget* parent) {
    // Relative paths are taken from the program's folder, not the working directory.
    const QString base = QCoreApplication::applicationDirPath();
    const QString path = QDir(base).filePath(QString::fromStdString(m_project.aotLibraryPath));
    m_library = std::make_unique<QLibrary>(path);
    if (!m_library->load()) {
        std::cerr << "Cannot load the app library " << path.toStdString() << ": "
                  << m_library->errorString().toStdString() << std::endl;
        return false;
    }
    using EntryPoint = QWidget* (*)(QWidget*, int, const char* const*);
    const char* entryName =
        m_project.entrypoint.empty() ? "sablo_app_main" : m_project.entrypoint.c_str();
    auto entry = reinterpret_cast<EntryPoint>(m_library->resolve(entryName));
    if (entry == nullptr) {
        std::cerr << "The app library has no entry point " << entryName << std::endl;
        return false;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : m_project.entrypointArguments) {
        argv.push_back(argument.c_str());
    }
    m_rootView = entry(parent, static_cast<int>(argv.size()), argv.data());
    return m_rootView != nullptr;
}

QWidget* Engine::rootView() const {
    return m_rootView.data();
}

PluginRegistrar* Engine::registrarForPlugin(const std::string& name) {
    auto& registrar = m_registrars[name];
    if (!registrar) {
        registrar = std::make_unique<PluginRegistrar>(this, name);
    }
    return registrar.get();
}

void* Engine::resolveAppSymbol(const char* name) const {
    if (!m_library || !m_library->isLoaded()) {
        return nullptr;
    }
    return reinterpret_cast<void*>(m_library->resolve(name));
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    m_nextFrame = std::move(callback);
}

void Engine::frameDrawn() {
    if (!m_nextFrame) {
        return;
    }
    auto callback = std::move(m_nextFrame);
    m_nextFrame = nullptr;
    callback();
}

void Engine::reloadSystemFonts() {
    // The toolkit reads the installed fonts once at start; what can be done
    // here is to resolve the app's font again and lay its text out anew.
    if (m_rootView) {
        m_rootView->setFont(m_rootView->font());
        m_rootView->update();
    }
}

void Engine::resyncOutputStreams() {
    std::ios::sync_with_stdio(true);
    std::fflush(stdout);
    std::fflush(stderr);
}
