#pragma once

#include <QKeyEvent>
#include <QString>
#include <memory>

#include "support/test_gateway_server.h"

class InMemoryCredentialStore;
class InMemoryPreferencesStore;
class PreferencesStore;
class QAction;
class TerminalProvider;
class TerminalScreen;
class TerminalScreenState;
class TerminalView;

namespace testsupport {

// A shown TerminalScreen with its own session model, which talks to a scripted local gateway and
// keeps its settings in memory. The window is active and the terminal view has the focus once
// start() returns true.
class ScreenFixture {
public:
    ScreenFixture();
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    bool start();

    TestGatewayServer gateway;
    std::shared_ptr<InMemoryPreferencesStore> prefs;
    std::shared_ptr<InMemoryCredentialStore> credentials;
    // Used instead of `prefs` when set before start(), e.g. a settings file.
    std::shared_ptr<PreferencesStore> preferences;

    TerminalScreen* screen() const { return m_screen; }
    TerminalScreenState* state() const;
    TerminalProvider* model() const;
    TerminalView* view() const;
    QAction* copyAction() const;
    QAction* pasteAction() const;

    // Opens a gateway session (the gateway answers /connect with success).
    bool connectSession();
    // Sets the screen text through the model: clears it, types `text`, puts
    // the cursor at `cursor` (-1: the end).
    void setText(const QString& text, qsizetype cursor = -1);

    // One key-down event at the terminal view, as the platform delivers it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = QString(), bool autoRepeat = false);
    // An input-method event at the terminal view: preedit text being composed.
    void compose(const QString& preedit);
    // An input-method event that commits `text` and goes on composing `preedit`.
    void composeAfterCommit(const QString& text, const QString& preedit);
    // An input-method event at the terminal view: the composition ends with `text`.
    void commit(const QString& text);
    // Processes events until the screen has drawn `frames` more frames.
    bool waitFrames(int frames);

    // The viewport point inside the character cell at `offset`.
    QPoint pointAt(qsizetype offset) const;
    // A mouse drag over the terminal text from `from` to `to` (offsets).
    void drag(qsizetype from, qsizetype to);

private:
    std::unique_ptr<TerminalProvider> m_model;
    std::unique_ptr<QWidget> m_window; // holds the screen; goes before the model
    TerminalScreen* m_screen = nullptr;
};

} // namespace testsupport
