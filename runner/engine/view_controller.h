#pragma once

#include "engine/engine_view.h"
#include <QEvent>
#include <QPointer>

#include <memory>
#include <optional>

class Engine;
class QScreen;

// Owns the engine and its view; the host holds one per window.
class ViewController {
public:
    // Builds the view of the given size in physical pixels inside `host` (the
    // window it is embedded in, or null), then runs the engine (loading the
    // app), whose root is built inside the view; null on failure, after
    // writing the reason to standard error.
    static std::unique_ptr<ViewController>
    create(int width, int height, std::unique_ptr<Engine> engine, QWidget* host = nullptr);
    ~ViewController();

    Engine* engine() const { return m_engine.get(); }
    EngineView* view() const { return m_view.data(); }

    // Produces a frame even if nothing else asked for one.
    void forceRedraw();
    // A top-level window event offered to the engine first; nullopt when it is
    // not the engine's (it handles none today).
    std::optional<bool> handleTopLevelEvent(QEvent* event);

    // The DPI of a monitor (96 = 100 %).
    static unsigned dpiForMonitor(const QScreen* screen);

private:
    ViewController() = default;

    std::unique_ptr<Engine> m_engine;
    QPointer<EngineView> m_view; // owned; reparented into the host window
};
