#pragma once

#include <QWidget>

class Engine;

// The engine's view: a child widget holding the app's root view, which the
// host embeds into its window. Reports each drawn frame to the engine.
// Made before the app runs, so the app builds its root inside it.
class EngineView : public QWidget {
    Q_OBJECT

public:
    explicit EngineView(Engine* engine, QWidget* parent = nullptr);

    // Lays out the engine's root view, built inside this view (or put into it).
    void holdRootView();
    // Draws one frame now, also while the window is still hidden.
    void drawFrame();
    int framesDrawn() const { return m_framesDrawn; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frameDone();

    Engine* m_engine;
    int m_framesDrawn = 0;
};
