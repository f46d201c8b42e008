/*
 * Ties an engine and its view to a top-level window, from opening to a deferred close. Opening
 * sizes the view in physical pixels, embeds it and restores the stored placement, but the window
 * stays hidden until the engine's next frame. A close stores the placement, then lets the app
 * finish through a hook it may export before the base class tears the window down. m_closing joins
 * both paths: a repeated close request does nothing, and a late first frame no longer shows the
 * window.
 */
#include "host_window.h"

#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/view_controller.h"
#include "plugins/link_opener_plugin.h"
#include "window_memory.h"

#include <QEvent>
#include <QSettings>

namespace {

// The app registers the preferences' format and place when it starts, so
// this is opened only once the engine runs.
QSettings preferences() {
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Sablo"),
                     QStringLiteral("Sablo"));
}

} // namespace

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project)) {}

HostWindow::~HostWindow() {
    // The base destructor calls Close(), but by then a virtual call no longer reaches this class's
    // BeforeClose(). The controller therefore goes here, while the native window holding its view
    // still exists.
    m_viewController.reset();
}

bool HostWindow::AfterOpen() {
    if (!Win32Window::AfterOpen()) {
        return false;
    }
    m_closing = false;
    const QRect frame = ClientArea();
    m_viewController = ViewController::create(frame.width(), frame.height(),
                                              std::make_unique<Engine>(m_project), windowHandle());
    if (!m_viewController || !m_viewController->engine() || !m_viewController->view()) {
        return false;
    }
    RegisterHostPlugins(m_viewController->engine());
    EmbedChild(m_viewController->view());
    restorePlacement();
    m_viewController->engine()->setNextFrameCallback([this] { showAsRemembered(); });
    // Asked for only after the callback is set, so the frame it brings cannot pass unnoticed and
    // leave the window hidden.
    m_viewController->forceRedraw();
    return true;
}

bool HostWindow::HandleMessage(QEvent* event) {
    if (m_viewController) {
        // An engaged result ends the handling even when it holds false; only an empty one goes on
        // to the font check and the base class.
        if (std::optional<bool> handled = m_viewController->handleTopLevelEvent(event)) {
            return *handled;
        }
        if (event->type() == QEvent::FontChange) {
            m_viewController->engine()->reloadSystemFonts();
        }
    }
    return Win32Window::HandleMessage(event);
}

void HostWindow::OnCloseRequested() {
    if (m_closing)
        return;
    m_closing = true;
    // Must come before the hide() below, because savePlacement() skips a window that is not
    // visible.
    savePlacement();
    using BeforeCloseHook = void (*)(void (*)(void*), void*);
    Engine* engine = m_viewController ? m_viewController->engine() : nullptr;
    auto hook =
        engine
            ? reinterpret_cast<BeforeCloseHook>(engine->resolveAppSymbol("sablo_app_before_close"))
            : nullptr;
    if (hook == nullptr) {
        Win32Window::OnCloseRequested();
        return;
    }
    // Gone from the screen at once; the app calls back within its own limit,
    // and never after the engine (destroyed with this window) is gone.
    if (QWidget* window = windowHandle())
        window->hide();
    // The hook takes a plain function pointer, so the lambda captures nothing and gets the window
    // through the void pointer. The qualified call goes past this override, whose m_closing check
    // would return at once.
    hook([](void* self) { static_cast<HostWindow*>(self)->Win32Window::OnCloseRequested(); }, this);
}

void HostWindow::restorePlacement() {
    m_restoreMaximized = false;
    QWidget* window = windowHandle();
    const std::optional<WindowMemory::Placement> placement = WindowMemory::load(preferences());
    if (!window || !placement)
        return;
    window->setGeometry(
        WindowMemory::clampToScreens(placement->geometry, WindowMemory::screenAreas()));
    m_restoreMaximized = placement->maximized;
}

void HostWindow::savePlacement() const {
    if (const QWidget* window = windowHandle(); window && window->isVisible()) {
        QSettings settings = preferences();
        WindowMemory::save(settings, *window);
    }
}

void HostWindow::showAsRemembered() {
    // A close asked for before the first frame (a signal at start) keeps the
    // window off the screen.
    if (m_closing)
        return;
    if (m_restoreMaximized && windowHandle())
        windowHandle()->showMaximized();
    else
        MakeVisible();
}

void HostWindow::BeforeClose() {
    m_viewController.reset();
}

void RegisterHostPlugins(Engine* engine) {
    LinkOpenerPluginRegisterWithRegistrar(engine->registrarForPlugin(kLinkOpenerPluginName));
}
