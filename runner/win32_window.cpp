#include "win32_window.h"

#include "engine/view_controller.h"
#include "win32_helpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

int Win32Window::s_openWindowCount = 0;

// The native top-level window: hands its events to the owning Win32Window.
class NativeWindow : public QWidget {
public:
    explicit NativeWindow(Win32Window* owner) : m_owner(owner) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->accept();
            m_owner->OnCloseRequested();
            return true;
        }
        if (m_owner->HandleMessage(event)) {
            return true;
        }
        return QWidget::event(event);
    }

private:
    Win32Window* m_owner;
};

Win32Window::Win32Window() {
    ++s_openWindowCount;
}

Win32Window::~Win32Window() {
    --s_openWindowCount;
    Close();
}

bool Win32Window::Open(const std::string& title, Point origin, Size size) {
    Close();

    const QScreen* screen = QGuiApplication::screenAt(QPoint(origin.x, origin.y));
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const unsigned dpi = ViewController::dpiForMonitor(screen);
    const ScaledGeometry physical = ScaleToDpi(origin.x, origin.y, size.width, size.height, dpi);

    auto* window = new NativeWindow(this);
    window->setWindowTitle(QString::fromStdString(title));
    // The toolkit places widgets in device-independent pixels.
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    window->setGeometry(static_cast<int>(physical.x / ratio), static_cast<int>(physical.y / ratio),
                        static_cast<int>(physical.width / ratio),
                        static_cast<int>(physical.height / ratio));
    m_windowHandle = window;
    return AfterOpen();
}

void Win32Window::Close() {
    BeforeClose();
    if (m_windowHandle) {
        delete m_windowHandle.data();
        m_windowHandle = nullptr;
    }
}

void Win32Window::MakeVisible() {
    if (m_windowHandle) {
        m_windowHandle->showNormal();
    }
}

void Win32Window::EmbedChild(QWidget* child) {
    m_childWindow = child;
    if (!m_windowHandle || child == nullptr) {
        return;
    }
    // A child made inside the window stays: reparenting restyles its whole tree.
    if (child->parentWidget() != m_windowHandle)
        child->setParent(m_windowHandle);
    child->setGeometry(m_windowHandle->rect());
    child->show();
    child->setFocus();
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed) {
    m_quitWhenClosed = quitWhenClosed;
    // This window ends the program once it is really gone, which may be a
    // moment after its close button (see OnCloseRequested), not the toolkit.
    if (quitWhenClosed)
        QGuiApplication::setQuitOnLastWindowClosed(false);
}

void Win32Window::RequestClose() {
    if (m_windowHandle)
        OnCloseRequested();
}

QRect Win32Window::ClientArea() const {
    if (!m_windowHandle) {
        return {};
    }
    const qreal ratio = m_windowHandle->devicePixelRatioF();
    const QRect logical = m_windowHandle->rect();
    return {0, 0, static_cast<int>(logical.width() * ratio),
            static_cast<int>(logical.height() * ratio)};
}

bool Win32Window::HandleMessage(QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (m_childWindow && m_windowHandle) {
            m_childWindow->setGeometry(m_windowHandle->rect());
        }
        return false;
    case QEvent::WindowActivate:
        // The embedded view keeps the control it had focused (where the
        // operator was typing); only a window without one hands it the focus.
        if (m_childWindow && !m_childWindow->isAncestorOf(m_windowHandle->focusWidget())) {
            m_childWindow->setFocus();
        }
        return false;
    default:
        return false;
    }
}

void Win32Window::OnCloseRequested() {
    // The window goes away as a destroyed native window would, after this event.
    if (m_windowHandle)
        QMetaObject::invokeMethod(
            m_windowHandle.data(), [this] { OnDestroyed(); }, Qt::QueuedConnection);
}

void Win32Window::OnDestroyed() {
    Close();
    if (m_quitWhenClosed) {
        QCoreApplication::exit(0);
    }
}
