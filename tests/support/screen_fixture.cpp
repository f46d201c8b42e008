/*
 * Builds a shown terminal screen on its own model and drives it with synthetic key, input-method
 * and mouse events. start() has to come first, because it creates the model, window and screen
 * that the other helpers dereference. setText() changes the text directly through the model, while
 * the event helpers go through the view or its viewport. Drawing follows later in the event loop,
 * and waitFrames() waits for it.
 */
#include "support/screen_fixture.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/common/after_frame.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"

namespace testsupport {

ScreenFixture::ScreenFixture()
    : prefs(std::make_shared<InMemoryPreferencesStore>()),
      credentials(std::make_shared<InMemoryCredentialStore>()) {
    gateway.reply("POST", "/api/v1/connect",
                  {200, "application/json", R"({"success":true,"session_id":"s-1"})"});
    gateway.reply("POST", "/api/v1/command",
                  {200, "application/json", R"({"success":true,"text":"OK"})"});
    gateway.reply("GET", "/api/v1/ad", {200, "text/plain", ""});
}

ScreenFixture::~ScreenFixture() = default;

bool ScreenFixture::start() {
    TerminalProvider::Environment environment;
    environment.gatewayUrl = gateway.baseUrl();
    environment.preferences = preferences ? preferences : prefs;
    environment.credentials = credentials;
    m_model = std::make_unique<TerminalProvider>(std::move(environment));
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is the Qt parent and deletes the screen, so m_screen is a borrowed pointer.
    m_screen = new TerminalScreen(m_model.get(), m_window.get());
    layout->addWidget(m_screen);
    m_window->resize(900, 560);
    m_window->show();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return false;
    // An active window does not yet mean that the view has the focus, so this polls for up to five
    // seconds. findChild() gives null when there is no view, hence the first test.
    return QTest::qWaitFor([this] { return view() && view()->hasFocus(); }, 5000);
}

TerminalScreenState* ScreenFixture::state() const {
    return m_screen->state();
}
TerminalProvider* ScreenFixture::model() const {
    return m_model.get();
}
TerminalView* ScreenFixture::view() const {
    return m_screen->findChild<TerminalView*>();
}

QAction* ScreenFixture::copyAction() const {
    return state()->keyMap()->action(KeyMap::Command::Copy);
}

QAction* ScreenFixture::pasteAction() const {
    return state()->keyMap()->action(KeyMap::Command::Paste);
}

bool ScreenFixture::connectSession() {
    model()->setConnectionParams(QStringLiteral("host.example"), 9000, QStringLiteral("op"),
                                 QStringLiteral("pw"), false);
    return QCoro::waitFor(model()->connect()) && model()->isConnected();
}

void ScreenFixture::setText(const QString& text, qsizetype cursor) {
    TerminalProvider* m = model();
    m->setCursorOffset(m->terminalContent().size());
    while (!m->terminalContent().isEmpty()) {
        m->setCursorOffset(m->terminalContent().size());
        // An unchanged length shows that backspace removed nothing; without this check the outer
        // loop would never end.
        const qsizetype before = m->terminalContent().size();
        m->backspace();
        if (m->terminalContent().size() == before) {
            // Backspace stops behind a prompt; Delete from the start does not.
            m->setCursorOffset(0);
            while (!m->terminalContent().isEmpty())
                m->deleteAtCursor();
        }
    }
    m->insertAtCursor(text);
    m->setCursorOffset(cursor < 0 ? text.size() : cursor);
}

void ScreenFixture::press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text,
                          bool autoRepeat) {
    QWidget* field = view();
    if (autoRepeat) {
        // A repeat is a single press with the auto-repeat flag, sent straight to the view without
        // a release and without the shortcut step below.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text, true);
        QApplication::sendEvent(field, &down);
        return;
    }
    // QTest offers the key to the shortcut map first, as the platform does.
    if (text.isEmpty()) {
        QTest::keyPress(field, key, modifiers);
        QTest::keyRelease(field, key, modifiers);
    } else {
        // keyPress() derives the text from the key; sendKeyEvent() carries the caller's text
        // unchanged.
        QTest::sendKeyEvent(QTest::Press, field, key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, field, key, text, modifiers);
    }
}

void ScreenFixture::compose(const QString& preedit) {
    QList<QInputMethodEvent::Attribute> attributes;
    // Puts a visible cursor behind the composed text: for a preedit of two code units it stands at
    // 2. A length of 0 would hide it.
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, preedit.size(), 1);
    QInputMethodEvent event(preedit, attributes);
    QApplication::sendEvent(view(), &event);
}

void ScreenFixture::composeAfterCommit(const QString& text, const QString& preedit) {
    QList<QInputMethodEvent::Attribute> attributes;
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, preedit.size(), 1);
    QInputMethodEvent event(preedit, attributes);
    // One event carries both parts. Qt's order is to insert the commit string first and then show
    // the new preedit behind it.
    event.setCommitString(text);
    QApplication::sendEvent(view(), &event);
}

void ScreenFixture::commit(const QString& text) {
    // The default event has an empty preedit, which is what ends the composition.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(view(), &event);
}

bool ScreenFixture::waitFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        bool drawn = false;
        // Each callback is registered only after the previous frame was drawn, so the count means
        // separate frames. The 2000 ms limit applies to each frame, and the first one that misses
        // it ends the wait.
        afterNextFrame(m_screen, [&drawn] { drawn = true; });
        if (!QTest::qWaitFor([&drawn] { return drawn; }, 2000))
            return false;
    }
    return true;
}

QPoint ScreenFixture::pointAt(qsizetype offset) const {
    // The caret is rounded before the inset is added: a caret at (20.4, 36) gives x = 23 and y =
    // 45, each plus the inset.
    const QPointF caret = view()->caretPoint(offset);
    // Into the middle of the character's line, a little right of its left edge.
    return QPoint(qRound(caret.x()) + TerminalView::inset + 3,
                  qRound(caret.y()) + TerminalView::inset + 9);
}

void ScreenFixture::drag(qsizetype from, qsizetype to) {
    QWidget* viewport = view()->viewport();
    // Both points are worked out before the press, so nothing the press changes in the view can
    // shift the end point.
    const QPoint start = pointAt(from);
    const QPoint end = pointAt(to);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // A move is caused by no button, so the held left button appears only in the buttons state,
    // which tells a drag from plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), viewport->mapToGlobal(QPointF(end)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
}

} // namespace testsupport
