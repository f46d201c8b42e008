#pragma once

#include "engine/engine_project.h"
#include "win32_window.h"

#include <memory>

class ViewController;
class Engine;

// The main window: starts the engine with the app, embeds its view and shows
// itself once the first frame has been drawn.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    ViewController* viewController() const { return m_viewController.get(); }

protected:
    bool HandleMessage(QEvent* event) override;
    bool AfterOpen() override;
    void BeforeClose() override;
    // Lets the app end its gateway session before the window goes.
    void OnCloseRequested() override;

private:
    // Puts the window where it was at the last close (nothing at the first start).
    void restorePlacement();
    void savePlacement() const;
    // Shown as it was left: normal, or maximised.
    void showAsRemembered();

    EngineProject m_project;
    bool m_restoreMaximized = false;
    std::unique_ptr<ViewController> m_viewController;
    bool m_closing = false;
};

// Registers the plugins the app relies on (the link opener).
void RegisterHostPlugins(Engine* engine);
